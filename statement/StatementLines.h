// A statement file's bytes turned into its lines, as DecodeText followed by
// TStringList::SetText would give them, without ever holding the whole decoded text: a
// statement of a million rows would otherwise keep a second copy of itself, twice the size of
// the file, in memory beside the lines made from it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/StringList.h"

namespace moravex {

// Fills Lines with the lines of Bytes read in CodePage (a byte-order mark at the start
// decides the encoding and is skipped, as DecodeText does). Where every line break of the
// encoding is the byte 0x0A and no character's bytes hold it (UTF-8, the single-byte and the
// double-byte code pages), the bytes are decoded in pieces of about ChunkBytes that end after
// such a byte; UTF-16 is decoded whole. Raises what DecodeText raises for an unknown code
// page; Lines is then unchanged.
void DecodeLines(std::string_view Bytes, int CodePage, TStringList& Lines, size_t ChunkBytes = size_t(1) << 20);

}  // namespace moravex
