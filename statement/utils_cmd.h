// Small text routines shared by the recognisers and the application.
#pragma once

#include <functional>

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

// No-break spaces (U+C2A0, a mis-decoded one, and U+00A0) become ordinary spaces.
u16 FixSpace(u16v s);
// 32-bit FNV-1a over the UTF-8 bytes of s, as unsigned decimal text.
u16 FNV1aHash(u16v s);
int mymaxint(int a, int b);
u16 iif(bool c, u16v a, u16v b);
// Items of list (each through transform when given) with separator between them.
u16 join(u16v separator, const TStringList& list,
         const std::function<u16(const u16&)>& transform = {});

}  // namespace moravex
