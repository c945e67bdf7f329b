// The settings the model keeps outside the cells, decoded from the BIFF records a sheet and
// the globals keep as read: merged areas, page setup, margins, print flags, header and
// footer (with those of even and first pages), page breaks, protection (with what a
// protected sheet still allows), hyperlink areas, zooms, page-layout view, sync cell,
// filter mode, tab colour, extension flags and code name of a sheet; the structure and
// change-history protection, file sharing and write protection, writer, code name, book
// extension, recalculation id and palette of the workbook.
//
// The records stay where they are. A record too short for its fields is passed over (these
// settings decide nothing of the cells, and the workbook loaded without them); those
// inside a custom view describe that view, not the sheet, and are left alone.
#pragma once

namespace moravex {

class TSheet;
class TWorkbookGlobals;

void DecodeKeptSheetSettings(TSheet& sheet);
void DecodeKeptGlobalSettings(TWorkbookGlobals& globals);

}  // namespace moravex
