// The phrase tables that layout detection matches column titles and header lines against:
// comma-separated quoted lists, read by TMatchHelper. Internal to detection (CSVDetect.cpp).
#pragma once

#include "platform/TextUtils.h"

namespace moravex::title_words {

// Phrase tables: comma-separated quoted lists, matched by TMatchHelper (which drops the
// blanks and dots of the phrases and compares upper-cased).

// Date titles, one list per matching pass: equals, begins with, contains.
inline constexpr u16v kDateWordsExact =
    uR"~("DATE", "DATUM", "POST", "TRANS", "TRAN", "DIA", "Data Mov", "Data do",)~"
    uR"~("DATE OF TRANSACTION", "POST DATE", "EFF DATE", "DATE OF", "DATE OF TRANSACTION",)~"
    uR"~("OKFDATUM", "COMPLETION TIME", "TRANSACTION DATE", "POSTING DATE",)~"
    uR"~("DATE OF TRANSACTION", "TRANSACTION DATE", "ENTRY DATE", "VALUEDATE", "OKFDATUM",)~"
    uR"~("Dt balancete", "Dt. movimento", "DATA", "DATE DE L'OPÉRATION", "DATE D'INSCRIPTION",)~"
    uR"~("POSTED", "DATEDE", "EFFECTIVE", "TRANS DATE", "OKFDATUM", "Дата", "日付", "TXN DATE",)~"
    uR"~("BOKFDATUM", "FECHA", "OKFDATUM", "EFF DATE", "DATE PAID", "TRANSMMDD",)~"
    uR"~("RECEIVED BY US", "DUE DATE", "Dt. Contábil", "DATE POSTED", "Buchungsdatum",)~"
    uR"~("Valutadatum", "VALUATIONDATE", "FECHAPROC", "FECHAVALOR", "FECHATRANS", "FECHAENTRADA")~";

inline constexpr u16v kDateWordsStart =
    uR"~("DATE", "DATUM", "DIA", "Data Mov", "Data do", "data", "DATE DE", "BOKFDATUM",)~"
    uR"~("OKFDATUM", "EFF", "TRANS", "FECHA", "MMDD", "EFFECT", "Txn", "DtContábil",)~"
    uR"~("COMPLETION TIME")~";

inline constexpr u16v kDateWordsContain =
    uR"~("DATE", "DATUM", "DIA", "Data Mov", "Data do", "DATE DE", "BOKFDATUM", "OKFDATUM",)~"
    uR"~("TRANSACTION DATE", "Data Valuta", "FECHA", "MMDD", "TANGGAL", "Buchungsdatum",)~"
    uR"~("Valutadatum", "COMPLETION TIME")~";

inline constexpr u16v kAmountInWords =
    uR"~("PAYMENTS", "CREDIT", "DEPOSIT", "MONEY IN", "ADDED", "ADDITION", "TO YOUR", "RECEIPT",)~"
    uR"~("Dépôt", "PAID IN", "CRÉDITO", "DepositsCredits", "DEPOSIT CREDIT", "entrada",)~"
    uR"~("créditos", "Crédit", "CRÉDIT", "ABONOS", "CREDIT AMOUNT", "ENTRATE", "CREDITS",)~"
    uR"~("MONTO DEL DEPOSITO", "DEPOSIT/CREDIT", "Dépôt", "entradas", "Kredit", "CRŽDITO",)~"
    uR"~("CR_DITO", "CRDITO", "Credit Amount", "Amount credit", "paid in", "money in", "Deposit",)~"
    uR"~("Приход", "amount added", "CRÉDITO")~";

inline constexpr u16v kAmountOutWords =
    uR"~("CHARGES", "DEBIT", "WITHDRAWAL", "WTHDRAWAL", "WITHDRAWN", "MONEY OUT", "SUBTRACT",)~"
    uR"~("FROM YOUR", "PAYMENT", "Retrait", "PAID OUT", "Subtractions", "DÉBIT", "ChequesDebits",)~"
    uR"~("CHEQUE DEBIT", "saídas", "débitos", "Débit", "CARGOS", "DEBIT AMOUNT", "USCITE",)~"
    uR"~("DEBITS", "MONTO DEL RETIRO", "RETIRO", "CHEQUE/DEBIT", "DŽBITO", "D_BITO", "DBITO",)~"
    uR"~("AMOUNT DEBIT", "Zahlung", "zurücktreten", "Расход", "soll", "Ausgabe", "subtract",)~"
    uR"~("支払総額", "DÉBITO", "EXPENSE", "saídas")~";

// Single-amount titles; the currency codes at the end do not keep a title from being a date.
inline constexpr u16v kAmountWordsHead =
    uR"~("AMOUNT", "transaksiebedrag", "Valor", "Bedrag", "MONTANT", "TRANSACTION AMOUNT",)~"
    uR"~("BELOPP", "Připsáno", "Cantidad", "TRANS AMOUNT", "MONTANT", "menge", "wert", "net",)~"
    uR"~("MUTASI", "量", "Betrag", "USD", "Movimento")~";

inline constexpr u16v kAmountCurrencyWords =
    uR"~("EUR", "GBP", "CAD", "AUD", "USD", "NZD", "BRL", "AED")~";

inline constexpr u16v kCheckWords =
    uR"~("CHECK", "CHEQUE", "SERIAL NO", "SERIAL", "SERIAL NO", "Nr. Doc.", "NUMBER",)~"
    uR"~("CHECK NO.", "CHECK NUMBER", "chkref", "docnum", "Schecknummer", "Numéro de mouvement",)~"
    uR"~("Nœmero de Referencia", "Nmero de Referencia", "N_mero de Referencia", "Dcto",)~"
    uR"~("Instrument No", "DRAFTNUMBER", "CK NUM", "CHECKNBR")~";

// An account number or a vendor column is no check number.
inline constexpr u16v kCheckNegativeWords =
    uR"~("VENDOR", "account #", "account number", "acc. #", "acc. number", "acct. number",)~"
    uR"~("accountnumber")~";

inline constexpr u16v kNameWords =
    uR"~("payee", "name", "VENDOR NAME", "vendor", "Naam", "Empfaenger", "Beguenstigter",)~"
    uR"~("Zahlungspflichtiger", "merchant", "Transaktion")~";

// Description titles: the memo role takes both lists; the common ones of the second also
// mark a header line.
inline constexpr u16v kMemoRoleWords =
    uR"~("DETAILS", "DESCRIPTION", "MEMO", "NARRATIVE", "Merchant Name", "SOURCE", "LOCATION",)~"
    uR"~("TRANSACTION", "beskrywing", "HISTÓRICO", "Histórico", "PARTICULARS", "Descrição",)~"
    uR"~("ACTIVITY DESCRIPTION", "Payment type and details", "Payments Credits",)~"
    uR"~("Purchases Cash Advances", "Favorecido", "DESCRIPTION DE L'OPÉRATION", "Omschrijving",)~"
    uR"~("Libell", "Destination", "MERCHANT NAME OR TRANSACTION DESCRIPTION", "eskrivning",)~"
    uR"~("TEXT", "DESCRIZIONE", "Popis transakce", "Descripción", "PAYMENT PURPOSE", "ACTIVITY",)~"
    uR"~("Transaktion", "TRANSACTION DESCRIPTION", "DETAIL", "ADDITIONAL", "Lançamento",)~"
    uR"~("KETERANGAN", "NOM", "DESC", "Buchungstext", "Opération")~";

inline constexpr u16v kDescriptionWords =
    uR"~("DETAILS", "DESCRIPTION", "MEMO", "NARRATIVE", "Merchant Name", "SOURCE", "LOCATION",)~"
    uR"~("TRANSACTION", "beskrywing", "eskrivning", "HISTÓRICO", "PARTICULARS",)~"
    uR"~("ACTIVITY DESCRIPTION", "Payment type and details", "Nome do", "Favorecido", "Libell",)~"
    uR"~("Merchant Name or Transaction Description", "TEXT", "DESCRIZIONE", "Descripción",)~"
    uR"~("DESCRIPCION", "ACTIVITY", "DESCRIÇÃO", "Transaktion", "Lançamento", "descrição")~";

inline constexpr u16v kBalanceWords =
    uR"~("BALANCE", "SOLDE", "saldo", "RESULTING BALANCE", "STATEMENT BALANCE", "ANCIEN SOLDE",)~"
    uR"~("BOOKED BALANCE", "NEWBALANCE", "ACCOUNTBALANCE")~";

// Words that mark a header line without giving a column its role.
inline constexpr u16v kHeaderOnlyDateWords =
    uR"~("DATE", "EFF", "POST", "TRANS", "TRAN", "OF TRANSACTION", "POSTING", "POSTED", "Datum",)~"
    uR"~("transactie", "boeking", "DATE DE", "EFFECTIVE", "TXN", "OPER", "LIQ", "BOOKED AND",)~"
    uR"~("OPERAZIONE", "COMPLETION")~";

inline constexpr u16v kHeaderOnlyTypeWords = uR"~("TRANSACTION TYPE", "TYPE", "GST TYPE")~";

inline constexpr u16v kHeaderOnlyCategoryWords = uR"~("CATEGORY", "Ledger", "CODE", "Kategori")~";

inline constexpr u16v kCurrencyWords = uR"~("CCY", "Currency", "MONEDA", "DEVISE", "Валюта")~";

inline constexpr u16v kAccountTypeWords = uR"~("ACCOUNT TYPE", "Тип счета")~";

inline constexpr u16v kAddressWords = uR"~("ADDRESS")~";

inline constexpr u16v kBankIDWords = uR"~("BANKID")~";

inline constexpr u16v kGrossWords = uR"~("GROSS")~";

inline constexpr u16v kFeeWords = uR"~("FEE")~";

inline constexpr u16v kColumnTypeWords =
    uR"~("TRANSACTIONTYPE", "CRDR", "DRCR", "CrŽditoDŽbito", "CrditoDbito", "Cr_ditoD_bito",)~"
    uR"~("DEBITCREDIT", "DEBITCREDITFLAG", "TYPE", "BAICODE")~";

inline constexpr u16v kClearedWords = uR"~("CLEARED", "RECONCILED")~";

inline constexpr u16v kReferenceWords =
    uR"~("FITID", "Reference ID", "Transaction ID", "Reference", "Ref", "Референс", "Referenz",)~"
    uR"~("REFERENCIA", "REF")~";

inline constexpr u16v kReimbursedWords = uR"~("reimbursed")~";

inline constexpr u16v kInvestmentActionWords = uR"~("investmentaction", "action")~";

inline constexpr u16v kPriceWords = uR"~("price", "COURS", "unit value")~";

inline constexpr u16v kSecurityNameWords =
    uR"~("security name", "symbol", "fund", "investment option", "security")~";

inline constexpr u16v kQuantityWords = uR"~("quantity", "qty", "shares", "QUANTITE", "UNITS")~";

inline constexpr u16v kCommissionWords = uR"~("commission", "fees")~";

inline constexpr u16v kAmountTransferredWords = uR"~("transferred")~";

inline constexpr u16v kInvItemWords = uR"~("ITEM")~";

inline constexpr u16v kTickerWords = uR"~("TICKER", "SYMBOL")~";

// Titles that must never play a role (a card number is no check number, a due date of a
// card statement is no posting date); each pass claims the first of them before any role.
inline constexpr u16v kExcludedTitles =
    uR"~("Debit Card No.", "vreemde valuta", "in euro's", "PAYMENT METHOD", "PAYMENT DUE DATE")~";

// Values of a transaction-type column, upper-cased; a value must be a whole entry.
inline constexpr u16v kTypeMarkers =
    u",CRDITO,DBITO,CRŽDITO,DŽBITO,DÉBIT,CRÉDIT,DEBIT,CREDIT,CHARGE,CR,DR,KREDIT,D,BIJ,AF,CRÉDITO,"
    u"DÉBITO,CHK,DEP,";
inline constexpr u16v kCurrencyCodes = u",EUR,USD,CAD,AUD,GBP,";

inline constexpr u16v kOpeningBalance = u"\"OPENING BALANCE\"";
inline constexpr u16v kTotal = u"\"TOTAL\"";

// Tables made of several of the above, joined once.
const u16& AmountWords();        // the single-amount titles and the currency codes
const u16& DateNegativeWords();  // titles that are never the date column
const u16& MemoWords();          // both description lists
const u16& HeaderWords();        // the words that make a line look like a column header

}  // namespace moravex::title_words
