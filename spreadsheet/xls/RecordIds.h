// The BIFF8 record ids that more than one part of the reader looks for by number: the
// loader (framing, the XF checksum, the clear sheet offset), the drawing walk and the
// dispatcher.
#pragma once

#include <cstdint>

namespace moravex::XlsRecordId {

constexpr uint16_t Bof = 0x0809;
constexpr uint16_t BoundSheet = 0x0085;
constexpr uint16_t Xf = 0x00E0;
constexpr uint16_t MsoDrawing = 0x00EC;
constexpr uint16_t Obj = 0x005D;
constexpr uint16_t Txo = 0x01B6;
// Encryption: FILEPASS names it; the others are stored in clear in an encrypted workbook.
constexpr uint16_t FilePass = 0x002F;
constexpr uint16_t InterfaceHdr = 0x00E1;
constexpr uint16_t UsrExcl = 0x0194;
constexpr uint16_t FileLock = 0x0195;
constexpr uint16_t RrdInfo = 0x0196;
constexpr uint16_t RrdHead = 0x0138;

}  // namespace moravex::XlsRecordId
