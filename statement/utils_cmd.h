// Small text routines shared by the recognisers and the application.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// No-break spaces become ordinary spaces: U+00A0, and the pair U+00C2 U+00A0 that a UTF-8
// no-break space becomes when read in a single-byte code page (one space for the pair). A
// lone U+00C2, and U+C2A0 (a Hangul syllable), are left as they are.
u16 FixSpace(u16v s);
// 32-bit FNV-1a over the UTF-8 bytes of s, as unsigned decimal text: the number in the
// generated transaction references.
u16 FNV1aHash(u16v s);

}  // namespace moravex
