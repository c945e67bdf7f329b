// The save road: the choice of the output format and the delimited-text export, to a
// caller's stream or to a new file.
#include <filesystem>
#include <memory>

#include "platform/Encoding.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/XmlStreamWriter.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

constexpr int32_t TextByteBufferSize = 0x2000;

// The template flag a save by name implies lasts only for that save.
class TTemplateFlagScope {
 public:
  TTemplateFlagScope(TXlsFile& file, bool duringSave) : FFile(file), FBefore(file.Get_IsXltTemplate()) {
    FFile.Set_IsXltTemplate(duringSave);
  }
  // A save that closed the file leaves no workbook to put the flag back on.
  ~TTemplateFlagScope() {
    if (FFile.Workbook().Get_Loaded()) FFile.Set_IsXltTemplate(FBefore);
  }
  TTemplateFlagScope(const TTemplateFlagScope&) = delete;
  TTemplateFlagScope& operator=(const TTemplateFlagScope&) = delete;

 private:
  TXlsFile& FFile;
  bool FBefore;
};

u16 LowerExtension(u16v fileName) {
  const size_t dot = fileName.rfind(u'.');
  if (dot == u16v::npos) return u"";
  u16 ext(fileName.substr(dot));
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}

[[noreturn]] void RaiseNoWriter() {
  throw EVevoZedException(u"This program saves workbooks only as delimited text.");
}

}  // namespace

void TXlsFile::WriteText(TXmlStreamWriter& writer, char16_t delimiter) {
  if (!FCloseAfterTextSave) {
    TextDelim::Write(writer, *this, delimiter, true);
    return;
  }
  // The empty workbook is made first, so that closing cannot fail once rows have gone.
  auto closed = std::make_unique<TWorkbook>(this);
  const auto close = [&] {
    FActiveSheet = 0;
    FKeptContainer.clear();
    FWorkbook = std::move(closed);
  };
  try {
    TextDelim::Write(writer, *this, delimiter, true, &EditActive().Cells());
  } catch (...) {
    close();
    throw;
  }
  close();
}

void TXlsFile::Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding) {
  CheckOpen();
  bool isTemplate = false;
  const u16 fileName = Utf8ToUtf16(stream.FileName().string());
  const TFileFormats format = GetFinalFileFormat(fileName, fileFormat, isTemplate);
  TTemplateFlagScope scope(*this, isTemplate);
  DoSave(stream, format, delimiter, encoding);
}

void TXlsFile::Save(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int encoding) {
  // Checked before the file is made, so that a save without an open file leaves none.
  CheckOpen();
  bool isTemplate = false;
  const TFileFormats format = GetFinalFileFormat(fileName, fileFormat, isTemplate);
  {
    TTemplateFlagScope scope(*this, isTemplate);
    // Written to a temporary file that takes the target's place only when complete: a
    // failure leaves an existing file as it was and no partial file behind. Without
    // overwriting allowed an existing target raises before anything is written.
    TAtomicFileStream file(std::filesystem::path(Utf16ToUtf8(fileName)), Get_AllowOverwritingFiles());
    Save(file, format, delimiter, encoding);
    file.Commit();
  }
  FActiveFileName = u16(fileName);
}

TFileFormats TXlsFile::GetFinalFileFormat(u16v fileName, TFileFormats fileFormat, bool& isTemplate) const {
  isTemplate = GetFileIsTemplate(fileName);
  if (fileFormat != TFileFormats::Automatic) return fileFormat;
  const TFileFormats byName = GetFileFormat(fileName, fileFormat);
  return byName == TFileFormats::Automatic ? FFileFormatWhenOpened : byName;
}

TFileFormats TXlsFile::GetFileFormat(u16v fileName, TFileFormats fileFormat) const {
  if (fileFormat != TFileFormats::Automatic) return fileFormat;
  const u16 ext = LowerExtension(fileName);
  if (ext == u".xls" || ext == u".xlt") return TFileFormats::Xls;
  if (ext == u".csv" || ext == u".txt") return TFileFormats::Text;
  if (ext == u".pxl") return TFileFormats::Pxl;
  if (ext == u".xlsx" || ext == u".xltx") return TFileFormats::Xlsx;
  if (ext == u".xlsm" || ext == u".xltm") return TFileFormats::Xlsm;
  return FDefaultSaveFormat;
}

bool TXlsFile::GetFileIsTemplate(u16v fileName) const {
  const u16 ext = LowerExtension(fileName);
  if (ext == u".xls" || ext == u".xlsx" || ext == u".xlsm") return false;
  if (ext == u".xlt" || ext == u".xltx" || ext == u".xltm") return true;
  return FWorkbook->Get_IsXltTemplate();
}

void TXlsFile::MarkSelectedSheets() {
  TWorkbook& workbook = *FWorkbook;
  const int32_t declared = workbook.Globals().Get_SheetCount();
  for (int32_t i = 0; i < workbook.Sheets().Get_Count(); ++i) {
    constexpr int32_t Visible = 2;
    if (i == FActiveSheet - 1)
      workbook.Sheets().Get_Item(i).Set_Selected(true);
    else if (i < declared && workbook.Globals().GetSheetVisible(i) != Visible)
      workbook.Sheets().Get_Item(i).Set_Selected(false);
  }
}

void TXlsFile::DoSave(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding) {
  CheckOpen();
  MarkSelectedSheets();
  Recalc(false);
  switch (fileFormat) {
    case TFileFormats::Automatic:
      XlsMessages::ThrowException(TXlsErr::InternalError);
    case TFileFormats::Text: {
      TXmlStreamWriter writer(stream, encoding == NoEncoding ? CP_UTF8 : encoding, TextByteBufferSize, true);
      WriteText(writer, delimiter);
      // Flushed here so that a failed write reaches the caller; the writer's destructor
      // cannot report one.
      writer.Flush();
      return;
    }
    case TFileFormats::Xls:
    case TFileFormats::Pxl:
    case TFileFormats::Xlsx:
    case TFileFormats::Xlsm:
      RaiseNoWriter();
    default:
      XlsMessages::ThrowException(TXlsErr::FileNotSupported);
  }
}

}  // namespace moravex
