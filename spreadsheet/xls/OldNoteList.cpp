#include "spreadsheet/xls/OldNoteList.h"

#include <utility>

#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// The row word of a NOTE record that carries on the note before it.
constexpr uint16_t kNoteContinues = 0xFFFF;

}  // namespace

void TOldNoteList::Add(TSheet& sheet, uint16_t rowWord, uint16_t col, u16 text) {
  std::vector<TNote>& notes = FNotes[&sheet];
  if (rowWord == kNoteContinues) {
    if (!notes.empty()) notes.back().Text += text;
    return;
  }
  // Marked now: empty ROW records go when the sheet's loading ends, before MoveToSheets.
  sheet.AddNoteRow(rowWord);
  notes.push_back(TNote{rowWord, col, std::move(text)});
}

void TOldNoteList::MoveToSheets() {
  for (auto& [sheet, notes] : FNotes)
    for (const TNote& note : notes) sheet->Comments().SetComment(note.Row, note.Col, note.Text);
  FNotes.clear();
}

}  // namespace moravex
