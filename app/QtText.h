// Text between Qt's strings and the UTF-16 strings of the statement code. Both are UTF-16,
// so nothing is converted on the way.
#pragma once

#include <QString>

#include "platform/TextUtils.h"

namespace moravex {

inline u16 Q2U(const QString& s) { return s.toStdU16String(); }
inline QString U2Q(u16v s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace moravex
