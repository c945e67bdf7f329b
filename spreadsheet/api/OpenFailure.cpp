#include "spreadsheet/api/OpenFailure.h"

#include <stdexcept>

#include "platform/Errors.h"
#include "platform/File.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionFactory.h"

namespace moravex {

namespace {

TOpenFailure OfReaderMessage(TXlsErr code) {
  switch (code) {
    // Only the BIFF8 XOR and RC4 schemes get as far as checking a password.
    case TXlsErr::InvalidPassword: return TOpenFailure::Encrypted;
    case TXlsErr::FileIsPasswordProtected:
    case TXlsErr::UnsupportedEncryption: return TOpenFailure::EncryptionNotRead;
    case TXlsErr::FileTooOld:
    case TXlsErr::InvalidPxl:
    case TXlsErr::PxlUnknownToken: return TOpenFailure::OlderFormat;
    case TXlsErr::FormulaNotSupported:
    case TXlsErr::TokenNotSupported: return TOpenFailure::RefusedContent;
    default: return TOpenFailure::NotAWorkbook;
  }
}

}  // namespace

TOpenFailure ClassifyOpenFailure(const std::exception_ptr& failure) {
  if (!failure) return TOpenFailure::NotTheReaders;
  try {
    std::rethrow_exception(failure);
  } catch (const EVevoZedXlsAdapterException& e) {
    return OfReaderMessage(e.ErrorCode());
  } catch (const ENoEncryptionFactory&) {
    // A CryptoAPI workbook or an encrypted package read up to the cryptography it needs,
    // which this build does not carry: no password would open it.
    return TOpenFailure::EncryptionNotRead;
  } catch (const EConvertError&) {
    // A text of the file that does not read as the number or date it must be: a cell's
    // value that is not what its type says (a date cell holding a duration, a number cell
    // holding words), rarely an attribute of a damaged part.
    return TOpenFailure::RefusedContent;
  } catch (const EFileError&) {
    // The file could not be opened or read at all: the caller's own message covers that.
    return TOpenFailure::NotTheReaders;
  } catch (const std::exception&) {
    return TOpenFailure::NotAWorkbook;
  } catch (...) {
    return TOpenFailure::NotTheReaders;
  }
}

}  // namespace moravex
