#include <gtest/gtest.h>

#include <cstring>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/model/PaperSizes.h"

namespace moravex {
namespace {

// The numbers no paper has, and every other one up to 118 has one.
TEST(PaperSizesTest, OnlyThePrintersPaperNumbersHaveAPaper) {
  for (int32_t number : {-1, 0, 48, 49, 119, 255, 256, 0x7FFF}) EXPECT_FALSE(PaperDimensions(number)) << number;
  for (int32_t number = 1; number <= 118; ++number) {
    if (number == 48 || number == 49) continue;
    const auto paper = PaperDimensions(number);
    ASSERT_TRUE(paper) << number;
    EXPECT_GT(paper->Width, 1) << number;
    EXPECT_GT(paper->Height, 1) << number;
  }
}

// A rotated paper is its twin turned, a transverse one its twin fed the other way (listed as
// the twin): a slip in either half of the table shows as a pair that differs.
TEST(PaperSizesTest, RotatedAndTransversePapersMatchTheirTwins) {
  struct Twin {
    int32_t paper, twin;
    bool turned;
  } twins[] = {{75, 1, true},   {76, 8, true},   {77, 9, true},   {78, 11, true},  {79, 12, true},
               {80, 13, true},  {81, 43, true},  {82, 69, true},  {83, 70, true},  {84, 71, true},
               {85, 72, true},  {86, 73, true},  {87, 74, true},  {89, 88, true},  {92, 91, true},
               {106, 93, true}, {107, 94, true}, {108, 95, true}, {54, 1, false},  {55, 9, false},
               {56, 50, false}, {61, 11, false}, {62, 13, false}, {67, 8, false},  {68, 63, false},
               {42, 33, false}, {10, 9, false},  {2, 1, false},   {17, 3, false},  {18, 1, false}};
  for (const Twin& t : twins) {
    const TPaperDimensions paper = *PaperDimensions(t.paper);
    const TPaperDimensions twin = *PaperDimensions(t.twin);
    EXPECT_EQ(paper, (t.turned ? TPaperDimensions{twin.Height, twin.Width} : twin)) << t.paper;
  }
  for (int32_t k = 0; k < 10; ++k) {
    const TPaperDimensions envelope = *PaperDimensions(96 + k);
    EXPECT_EQ(*PaperDimensions(109 + k), (TPaperDimensions{envelope.Height, envelope.Width})) << 109 + k;
  }
}

// A DEVMODE with wide device names, dmSize 220, the given fields marked as set, and paper
// 256 of 150 by 250 mm.
TBytes DevMode(uint32_t fields, uint16_t size = 220, size_t bytes = 220) {
  TBytes d(bytes, 0);
  const auto put16 = [&](size_t at, uint16_t v) {
    if (at + 2 <= d.size()) std::memcpy(&d[at], &v, 2);
  };
  put16(68, size);
  if (d.size() >= 76) std::memcpy(&d[72], &fields, 4);
  put16(78, 256);
  put16(80, 2500);
  put16(82, 1500);
  return d;
}

TEST(PaperSizesTest, TheDriverPaperIsReadWhereTheDriverSetsItsFields) {
  struct Case {
    const char* name;
    TBytes devMode;
    std::optional<TDriverPaper> paper;
  } cases[] = {
      {"all set", DevMode(0x0F), TDriverPaper{256, 1500, 2500}},
      {"paper number only", DevMode(0x02), TDriverPaper{256, 0, 0}},
      {"sizes only", DevMode(0x0C), TDriverPaper{0, 1500, 2500}},
      {"nothing set", DevMode(0), TDriverPaper{}},
      {"public part ends before the paper fields", DevMode(0x0F, 80), std::nullopt},
      {"bytes end inside the paper fields", DevMode(0x0F, 220, 83), std::nullopt},
      {"no bytes", TBytes(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeDriverPaper(c.devMode), c.paper) << c.name;
}

}  // namespace
}  // namespace moravex
