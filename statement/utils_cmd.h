// Small text routines shared by the recognisers and the application.
#pragma once

#include <functional>

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

// No-break spaces become ordinary spaces: U+00A0, and the pair U+00C2 U+00A0 that a UTF-8
// no-break space becomes when read in a single-byte code page (one space for the pair). A
// lone U+00C2, and U+C2A0 (a Hangul syllable), are left as they are.
u16 FixSpace(u16v s);
// 32-bit FNV-1a over the UTF-8 bytes of s, as unsigned decimal text: the number in the
// generated transaction references.
u16 FNV1aHash(u16v s);

// The larger of a and b.
int mymaxint(int a, int b);
// a when the condition holds, else b.
u16 iif(bool condition, u16v a, u16v b);

// A change made to each item as it is joined.
using TTextTransform = std::function<u16(u16v)>;
// The items of list in order, each passed through transform when one is given, with
// separator between consecutive items; an empty list gives the empty text. The separator
// never goes through the transform.
u16 join(u16v separator, const TStringList& list, const TTextTransform& transform = {});

}  // namespace moravex
