/*
 * Exercises the settings-file reader and writer. It covers parsing of damaged or unusual text, and
 * values that survive a write and a re-read unchanged. It checks that key and section lookup
 * ignores case whatever the default ICU locale, and that keys and sections can be deleted. It also
 * covers the refusal of names that could not form a line, and loading and saving on disk,
 * including encodings, symbolic links and paths that are not regular files.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "TestFolders.h"
#include "TestText.h"
#include "platform/Encoding.h"
#include "platform/File.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;

using testing::U8;

using testing::WriteFile;

TEST(IniFileParse, DamagedLinesAreSkippedAndTheRestIsKept) {
  TIniFile ini;
  // These lines are expected to be dropped: text before the first header, lines without '=' or
  // with an empty key, and ';' or '#' comment lines. Every line after an unterminated header is
  // also dropped until the next header. A key repeated in another case keeps its first value.
  // "a=b=c" splits at the first '=', and line ends may be CRLF, LF or a lone CR.
  ini.SetText(
      u"orphan=before any section\r\n"
      u"[Main]\r\n"
      u"Key=Value\r\n"
      u"   spaced   =   padded value   \n"
      u"no equals sign here\n"
      u"=no key\n"
      u"KEY=second copy loses\n"
      u"; comment=1\n"
      u"# hash=1\n"
      u"empty=\n"
      u"a=b=c\r"
      u"[broken header\n"
      u"lost=1\n"
      u"[ other ]\n"
      u"x=\"quoted \\\"inner\\\" \\n\"\n"
      u"[MAIN]\n"
      u"merged=yes");

  // Section names are trimmed and keep the spelling of their first appearance, so "[MAIN]" reopens
  // "Main" and "[ other ]" is listed as "other".
  EXPECT_EQ(ini.Sections(), (std::vector<u16>{u"Main", u"other"}));
  // Keys are listed in the order they were first entered; "merged" comes last because it was added
  // when "[MAIN]" reopened the section.
  EXPECT_EQ(ini.Keys(u"main"), (std::vector<u16>{u"Key", u"spaced", u"empty", u"a", u"merged"}));
  EXPECT_EQ(U8(ini.ReadString(u"main", u"key", u"?")), "Value");
  EXPECT_EQ(U8(ini.ReadString(u"main", u"SPACED", u"?")), "padded value");
  EXPECT_EQ(U8(ini.ReadString(u"main", u"empty", u"?")), "");
  EXPECT_EQ(U8(ini.ReadString(u"main", u"a", u"?")), "b=c");
  EXPECT_EQ(U8(ini.ReadString(u"main", u"merged", u"?")), "yes");
  // In a quoted value the backslash escapes are decoded (\" to a quote, \n to a newline) and the
  // surrounding quotes are removed.
  EXPECT_EQ(U8(ini.ReadString(u"other", u"x", u"?")), "quoted \"inner\" \n");
  EXPECT_FALSE(ini.ValueExists(u"main", u"orphan"));
  EXPECT_FALSE(ini.ValueExists(u"main", u"lost"));
  EXPECT_FALSE(ini.ValueExists(u"other", u"lost"));
  EXPECT_FALSE(ini.ValueExists(u"main", u"; comment"));
  EXPECT_EQ(U8(ini.ReadString(u"absent", u"key", u"default")), "default");
}

// Every value must read back as written; a typed value must never be able to add keys or
// sections of its own.
TEST(IniFileParse, AwkwardValuesRoundTripThroughText) {
  // Each value tests how the writer escapes something awkward. The cases are blanks at either end
  // that a reader would trim, and embedded line breaks followed by text shaped like a header and a
  // key. They also include values already starting with a quote, backslashes, control characters,
  // text resembling an escape, separator and comment characters, and characters outside the Basic
  // Multilingual Plane.
  const u16 values[] = {
      u"",
      u"plain",
      u"  leading blanks",
      u"trailing blanks  ",
      u"line1\nline2\r\n[main]\nINTUBID=evil",
      u"\"already quoted\"",
      u"\"only a leading quote",
      u"C:\\Users\\me\\file.csv",
      u"tab\there",
      u"bell\x07 and del\x7F",
      u"\\u0041 is not an escape here",
      u"a=b;c#d[e]",
      u"caf\u00e9 \u65e5\u672c \U0001F600",
  };
  for (const u16& v : values) {
    SCOPED_TRACE(U8(v));
    TIniFile out;
    out.WriteString(u"main", u"k", v);
    TIniFile in;
    in.SetText(out.Text());
    EXPECT_EQ(in.ReadString(u"main", u"k", u"<absent>"), v);
    // The section and key lists prove that the embedded header and key lines did not become
    // entries of their own.
    EXPECT_EQ(in.Sections(), (std::vector<u16>{u"main"}));
    EXPECT_EQ(in.Keys(u"main"), (std::vector<u16>{u"k"}));
  }
}

TEST(IniFileParse, LookupIgnoresCaseWhateverTheLocale) {
  // Upper-casing under a Turkish locale maps "i" to a dotted capital, which would split
  // "inputdateformat" from "INPUTDATEFORMAT".
  UErrorCode status = U_ZERO_ERROR;
  // Every locale-dependent call runs between the switch and the restore, and the checks come
  // after, so later tests see the saved locale again.
  const icu::Locale saved = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  TIniFile ini;
  ini.WriteString(u"Main", u"INPUTDATEFORMAT", u"D/M/Y");
  ini.WriteString(u"MAIN", u"inputdateformat", u"Y/M/D");  // the same key: overwritten
  u16 value = ini.ReadString(u"main", u"InputDateFormat", u"?");
  std::vector<u16> keys = ini.Keys(u"main");
  icu::Locale::setDefault(saved, status);

  EXPECT_EQ(U8(value), "Y/M/D");
  // Writing through another spelling replaces the value but keeps the key spelled as first
  // written; the section keeps "Main" the same way.
  EXPECT_EQ(keys, (std::vector<u16>{u"INPUTDATEFORMAT"}));  // first spelling kept
  EXPECT_EQ(ini.Sections(), (std::vector<u16>{u"Main"}));
}

TEST(IniFileEdit, DeleteKeyAndEraseSection) {
  TIniFile ini;
  ini.WriteString(u"main", u"a", u"1");
  ini.WriteString(u"main", u"b", u"2");
  ini.WriteString(u"main", u"c", u"3");
  ini.WriteString(u"main_list", u"0", u"x");
  ini.WriteString(u"tail", u"t", u"4");

  // Deletion also ignores case, and deleting a missing key, or a key in a missing section, is
  // expected to do nothing.
  ini.DeleteKey(u"MAIN", u"B");
  ini.DeleteKey(u"main", u"absent");
  ini.DeleteKey(u"absent", u"a");
  EXPECT_EQ(ini.Keys(u"main"), (std::vector<u16>{u"a", u"c"}));
  EXPECT_EQ(U8(ini.ReadString(u"main", u"c", u"?")), "3");  // index still right after removal

  // Erasing a section from the middle must leave the following "tail" section readable and
  // writable.
  ini.EraseSection(u"Main_List");
  EXPECT_FALSE(ini.SectionExists(u"main_list"));
  EXPECT_EQ(U8(ini.ReadString(u"tail", u"t", u"?")), "4");
  ini.WriteString(u"main", u"c", u"33");
  // Text writes sections in creation order with a blank line between them and LF line ends; a
  // rewritten key keeps its place.
  EXPECT_EQ(U8(ini.Text()), "[main]\na=1\nc=33\n\n[tail]\nt=4\n");

  // An ensured section keeps what it holds; a new one is written as its header alone.
  ini.EnsureSection(u"MAIN");
  ini.EnsureSection(u"empty");
  EXPECT_EQ(U8(ini.Text()), "[main]\na=1\nc=33\n\n[tail]\nt=4\n\n[empty]\n");
  // A leading blank would be trimmed on re-read (as "[ other ]" showed), so such a section name is
  // refused.
  EXPECT_THROW(ini.EnsureSection(u" main"), std::invalid_argument);
}

TEST(IniFileEdit, KeysThatCannotBeALineAreRefused) {
  // Each key would be read back as something else: empty, split at '=', trimmed, taken as a header
  // or comment, or broken across lines.
  const u16 badKeys[] = {u"", u"a=b", u" lead", u"trail ", u"[sect", u";c", u"#c", u"a\nb"};
  for (const u16& k : badKeys) {
    TIniFile ini;
    EXPECT_THROW(ini.WriteString(u"main", k, u"v"), std::invalid_argument) << U8(k);
    // A refused write must not leave an empty section behind.
    EXPECT_TRUE(ini.Sections().empty());
  }
  TIniFile ini;
  EXPECT_THROW(ini.WriteString(u"a\nb", u"k", u"v"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString(u" main", u"k", u"v"), std::invalid_argument);
}

TEST(IniFileDisk, SaveAndLoad) {
  const testing::TTempFolder tmp("moravex-ini");
  const fs::path file = tmp.Path() / "settings.ini";

  TIniFile missing;
  missing.WriteString(u"main", u"stale", u"1");
  // Loading replaces the whole content, so the earlier "stale" value is gone even though no file
  // was read.
  missing.LoadFromFile(file);  // a file that does not exist gives an empty content
  EXPECT_TRUE(missing.Sections().empty());

  TIniFile out;
  out.WriteString(u"main", u"path", u"/home/\u00e9l\u00e8ve/Downloads/a b.csv");
  out.SaveToFile(file);
  // Saving writes UTF-8 without a byte-order mark and uses LF line ends; each accented letter
  // takes two bytes.
  EXPECT_EQ(ReadFileBytes(file), "[main]\npath=/home/\xC3\xA9l\xC3\xA8ve/Downloads/a b.csv\n");
  TIniFile in;
  in.LoadFromFile(file);
  EXPECT_EQ(in.ReadString(u"main", u"path", u""), out.ReadString(u"main", u"path", u""));

  // An older editor's Western bytes, and a UTF-8 file with a byte-order mark.
  WriteFile(file, "[main]\r\nname=caf\xE9\r\n");
  in.LoadFromFile(file);
  EXPECT_EQ(U8(in.ReadString(u"main", u"name", u"")), "caf\xC3\xA9");
  WriteFile(file, "\xEF\xBB\xBF[main]\nname=caf\xC3\xA9\n");
  in.LoadFromFile(file);
  EXPECT_EQ(U8(in.ReadString(u"main", u"name", u"")), "caf\xC3\xA9");
}

TEST(IniFileDisk, LinkedFileStaysLinked) {
  const testing::TTempFolder tmp("moravex-ini");
  fs::create_directory(tmp.Path() / "dotfiles");
  const fs::path real = tmp.Path() / "dotfiles" / "settings.ini";
  const fs::path link = tmp.Path() / "settings.ini";
  WriteFile(real, "[main]\nold=1\n");
  fs::create_symlink(real, link);

  TIniFile ini;
  ini.LoadFromFile(link);
  ini.WriteString(u"main", u"new", u"2");
  // Saving through the link must write into the target file and leave the link in place.
  ini.SaveToFile(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "[main]\nold=1\nnew=2\n");
}

TEST(IniFileDisk, WhatIsNotASettingsFileIsRefusedWithoutTouchingTheContent) {
  const testing::TTempFolder tmp("moravex-ini");
  const fs::path folder = tmp.Path() / "a-folder.ini";
  fs::create_directory(folder);
  const fs::path huge = tmp.Path() / "huge.ini";
  WriteFile(huge, "[main]\n");
  // One byte over MaxFileBytes must be refused even though the file holds a valid header.
  fs::resize_file(huge, TIniFile::MaxFileBytes + 1);  // sparse: costs no disk space

  for (const fs::path& p : {folder, huge}) {
    TIniFile ini;
    ini.WriteString(u"main", u"kept", u"1");
    // A refused load throws EFileError and keeps the content held before the call.
    EXPECT_THROW(ini.LoadFromFile(p), EFileError) << p;
    EXPECT_TRUE(ini.ValueExists(u"main", u"kept"));
  }

  TIniFile ini;
  ini.WriteString(u"main", u"k", u"v");
  // Saving into a folder that does not exist throws EFileError instead of creating the folder.
  EXPECT_THROW(ini.SaveToFile(tmp.Path() / "no-such-folder" / "x.ini"), EFileError);
}

}  // namespace
}  // namespace moravex
