/*
 * Maps fixed names to integer case labels, with one table per kind of name. MakeTable hashes every
 * name at compile time, and the static_assert after each table stops the build if two of its names
 * share a hash. Each CoreSwitch function passes its text and one table to Lookup, which compares
 * the runtime hash with the stored ones and confirms the first hash match by comparing the text.
 * Every label here is at least 1, so 0 can mean no match.
 */
#include "spreadsheet/core/CoreSwitch.h"

namespace moravex {
namespace {

using switch_detail::HashesDistinct;
using switch_detail::Lookup;
using switch_detail::MakeTable;
using switch_detail::TNameLabel;

// Opening and closing tags are separate entries with separate labels: "b" gives 45 and "/b" gives
// 4. Any text that is not exactly one of these names gives 0.
constexpr TNameLabel kFontIndexNames[] = {
    {u"/b", 4},      {u"/big", 5},     {u"/em", 7},      {u"/font", 8},   {u"/h1", 9},   {u"/h2", 10},
    {u"/h3", 11},    {u"/h4", 12},     {u"/h5", 13},     {u"/h6", 14},    {u"/i", 16},   {u"/s", 18},
    {u"/small", 19}, {u"/strike", 20}, {u"/strong", 21}, {u"/sub", 22},   {u"/sup", 23}, {u"/tt", 26},
    {u"/u", 28},     {u"b", 45},       {u"big", 46},     {u"em", 52},     {u"font", 55}, {u"h1", 59},
    {u"h2", 60},     {u"h3", 61},      {u"h4", 62},      {u"h5", 63},     {u"h6", 64},   {u"i", 65},
    {u"s", 77},      {u"small", 80},   {u"strike", 81},  {u"strong", 82}, {u"sub", 83},  {u"sup", 84},
    {u"tt", 87},     {u"u", 88}};
constexpr auto kFontIndex = MakeTable(kFontIndexNames);
// Lookup returns at the first hash match, so a later name that collided with an earlier one could
// never be reached and would give 0.
static_assert(HashesDistinct(kFontIndex));

constexpr TNameLabel kDoFontNames[] = {{u"color", 50}, {u"face", 53}, {u"point-size", 71}, {u"size", 79}};
constexpr auto kDoFont = MakeTable(kDoFontNames);
static_assert(HashesDistinct(kDoFont));

constexpr TNameLabel kColorNames[] = {{u"aqua", 44},   {u"black", 47}, {u"blue", 48},   {u"fuchsia", 56},
                                      {u"gray", 57},   {u"green", 58}, {u"lime", 66},   {u"maroon", 67},
                                      {u"navy", 68},   {u"olive", 70}, {u"purple", 74}, {u"red", 75},
                                      {u"silver", 78}, {u"teal", 85},  {u"white", 89},  {u"yellow", 91}};
constexpr auto kColor = MakeTable(kColorNames);
static_assert(HashesDistinct(kColor));

// The space in "#this row" is part of the name, so the text must have exactly one space there.
constexpr TNameLabel kAnalyzeRefNames[] = {
    {u"#all", 3}, {u"#data", 6}, {u"#headers", 15}, {u"#this row", 24}, {u"#totals", 25}};
constexpr auto kAnalyzeRef = MakeTable(kAnalyzeRefNames);
static_assert(HashesDistinct(kAnalyzeRef));

constexpr TNameLabel kEvaluateNames[] = {{u"type", 27},   {u"address", 43}, {u"col", 49}, {u"contents", 51},
                                         {u"prefix", 72}, {u"protect", 73}, {u"row", 76}, {u"width", 90}};
constexpr auto kEvaluate = MakeTable(kEvaluateNames);
static_assert(HashesDistinct(kEvaluate));

constexpr TNameLabel kInternalNames[] = {
    {u"_xlnm._FilterDatabase", 29}, {u"_xlnm.Auto_Activate", 30}, {u"_xlnm.Auto_Close", 31},
    {u"_xlnm.Auto_Deactivate", 32}, {u"_xlnm.Auto_Open", 33},     {u"_xlnm.Consolidate_Area", 34},
    {u"_xlnm.Criteria", 35},        {u"_xlnm.Data_Form", 36},     {u"_xlnm.Database", 37},
    {u"_xlnm.Extract", 38},         {u"_xlnm.Print_Area", 39},    {u"_xlnm.Print_Titles", 40},
    {u"_xlnm.Recorder", 41},        {u"_xlnm.Sheet_Title", 42}};
constexpr auto kInternal = MakeTable(kInternalNames);
static_assert(HashesDistinct(kInternal));

// "0" maps to 1, not 0, so it stays distinct from the no-match result.
constexpr TNameLabel kXlsxBooleanNames[] = {{u"0", 1},      {u"1", 2},    {u"on", 17},
                                            {u"false", 54}, {u"off", 69}, {u"true", 86}};
constexpr auto kXlsxBoolean = MakeTable(kXlsxBooleanNames);
static_assert(HashesDistinct(kXlsxBoolean));

}  // namespace

namespace CoreSwitch {

int32_t HashGetFontIndex(u16v text) { return Lookup(kFontIndex, text); }
int32_t HashDoFont(u16v text) { return Lookup(kDoFont, text); }
int32_t HashGetColor(u16v text) { return Lookup(kColor, text); }
int32_t HashAnalyzeRef(u16v text) { return Lookup(kAnalyzeRef, text); }
int32_t HashEvaluate(u16v text) { return Lookup(kEvaluate, text); }
int32_t HashGetInternal(u16v text) { return Lookup(kInternal, text); }
int32_t HashToXlsxBoolean(u16v text) { return Lookup(kXlsxBoolean, text); }

}  // namespace CoreSwitch
}  // namespace moravex
