/*
 * Tests the table of built-in cell styles: names from an id and level, ids and levels from a name,
 * categories, and the default format of each style. The id is taken as a byte, and a name matches
 * regardless of case and surrounding spaces. Outline style names carry their level one above the
 * stored one, and unknown names or ids give -1, category 0 or a null format.
 */
#include <gtest/gtest.h>

#include "spreadsheet/model/BuiltInStyles.h"

namespace moravex {
namespace {

TEST(BuiltInStylesTest, NamesByIdAndLevel) {
  struct Case {
    int32_t id, level;
    const char16_t* name;
  };
  const Case cases[] = {
      {0, 0, u"Normal"},          {1, 2, u"RowLevel_3"},      {2, 0, u"ColLevel_1"},
      {3, 0, u"Comma"},           {53, 0, u"Explanatory Text"}, {60, 0, u"INTERNAL__60"},
      {256 + 3, 0, u"Comma"},  // the id is taken as a byte
  };
  // Id 60 has no name of its own, so its name is built from the id.
  for (const Case& c : cases) EXPECT_EQ(TBuiltInStyles::GetName(c.id, c.level), c.name) << c.id;
}

TEST(BuiltInStylesTest, IdsAndLevelsByName) {
  struct Case {
    const char16_t* name;
    int32_t id, level;
  };
  const Case cases[] = {
      {u"", 0, 0},         {u" comma ", 3, 0},     {u"NORMAL", 0, 0},   {u"ColLevel_7", 2, 6},
      {u"rowlevel_1", 1, 0}, {u"ColLevel_0", -1, 0}, {u"ColLevel_12", -1, 0}, {u"RowLevel_", -1, 0},
      {u"60% - Accent6", 52, 0}, {u"My style", -1, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows that every lookup writes the level, even one that fails.
    int32_t level = 99;
    EXPECT_EQ(TBuiltInStyles::GetIdAndLevel(c.name, level), c.id) << Utf16ToUtf8(c.name);
    EXPECT_EQ(level, c.level) << Utf16ToUtf8(c.name);
  }
}

TEST(BuiltInStylesTest, CategoriesAndDefaultFormats) {
  EXPECT_EQ(TBuiltInStyles::GetCategory(0), 1);
  EXPECT_EQ(TBuiltInStyles::GetCategory(7), 5);
  EXPECT_EQ(TBuiltInStyles::GetCategory(54), 0);
  EXPECT_EQ(TBuiltInStyles::GetCategory(-1), 0);

  // Normal must use the font of the 2007 standard format once that format is marked as a style.
  TVadFormat standard = TVadFormat::CreateStandard2007();
  standard.IsStyle = true;
  const TVadFormat normal = TBuiltInStyles::GetDefaultStyle(0, 0);
  EXPECT_TRUE(normal.IsStyle);
  EXPECT_EQ(normal.Font, standard.Font);
  EXPECT_EQ(normal.Format, u"");
  EXPECT_EQ(TBuiltInStyles::GetDefaultStyle(3, 0).Format, u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
  EXPECT_EQ(TBuiltInStyles::GetDefaultStyle(7, 0).Format,
            u"_(\"$\"\\ * #,##0_);_(\"$\"\\ * \\(#,##0\\);_(\"$\"\\ * \"-\"_);_(@_)");
  EXPECT_EQ(TBuiltInStyles::GetDefaultStyle(15, 0).Font.Name, u"Cambria");
  EXPECT_EQ(TBuiltInStyles::GetDefaultStyle(34, 0).FillPattern.FgColor, TExcelColor::FromTheme(5, 0.799981688894314));
  // An unknown id gives a null format, not an error.
  EXPECT_TRUE(TBuiltInStyles::GetDefaultStyle(-1, 0).IsNull());
}

}  // namespace
}  // namespace moravex
