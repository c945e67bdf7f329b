#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>
#include <unordered_set>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;

std::unique_ptr<TParsedTokenList> MakeList(std::vector<TBaseParsedToken*> tokens) {
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}

TBaseParsedToken* Num(double d) { return new TNumDataToken(d); }
TBaseParsedToken* Plus() { return TAddToken::Instance(); }

TEST(ParsedTokenList, EmptyList) {
  TParsedTokenList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.IsEmpty());
  list.ResetPositionToLast();
  EXPECT_TRUE(list.Bof());
  list.ResetPositionToStart();
  EXPECT_TRUE(list.Eof());
  EXPECT_FALSE(list.Flush());
  EXPECT_FALSE(list.IsArrayFormula());
  auto copy = list.Clone(false, nullptr);
  EXPECT_TRUE(copy->IsEmpty());
  EXPECT_TRUE(list.SameTokens(copy.get()));
}

TEST(ParsedTokenList, WalksBothWaysAndRefusesToLeaveTheArray) {
  auto list = MakeList({Num(0), Num(1), Num(2)});
  list->ResetPositionToLast();
  for (double expected : {2.0, 1.0, 0.0}) {
    ASSERT_FALSE(list->Bof());
    EXPECT_EQ(static_cast<TNumDataToken*>(list->LightPop())->GetData(), expected);
  }
  EXPECT_TRUE(list->Bof());
  EXPECT_THROW(list->LightPop(), EArgumentOutOfRangeException);
  EXPECT_EQ(list->SavePosition(), 0);  // a failed pop leaves the position alone

  list->ResetPositionToStart();
  for (double expected : {0.0, 1.0, 2.0}) {
    ASSERT_FALSE(list->Eof());
    EXPECT_EQ(static_cast<TNumDataToken*>(list->ForwardPop())->GetData(), expected);
  }
  EXPECT_TRUE(list->Eof());
  EXPECT_THROW(list->ForwardPop(), EArgumentOutOfRangeException);
  EXPECT_THROW(list->GetToken(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->GetToken(3), EArgumentOutOfRangeException);
}

// Flush skips one operand and everything it consumes: parentheses, attributes and memory
// tokens count with the operand before them.
TEST(ParsedTokenList, FlushSkipsOneOperand) {
  TFunctionCache cache;
  TBaseFunctionToken* sum3 =
      TParsedTokenListBuilder::GetParsedFormula(0x22, TXlsFunction::GetData(4), 3, &cache);
  TBaseParsedToken* space = cache.GetAttrSpaceToken(0, 1, false);
  const struct {
    const char* name;
    std::vector<TBaseParsedToken*> tokens;
    bool ok;
    int32_t position;
  } cases[] = {
      {"1+2", {Num(1), Num(2), Plus()}, true, 0},
      {"9,1+2", {Num(9), Num(1), Num(2), Plus()}, true, 1},
      {"(1+2)", {Num(1), Num(2), Plus(), TParenToken::Instance()}, true, 0},
      {"1+ 2", {Num(1), space, Num(2), Plus()}, true, 0},
      {"SUM(1,2,3)", {Num(5), Num(1), Num(2), Num(3), sum3}, true, 1},
      {"-(1)", {Num(1), TParenToken::Instance(), TNegToken::Instance()}, true, 0},
      {"+ with one operand", {Num(1), Plus()}, false, 0},
      {"SUM of 3 with 2", {Num(1), Num(2), sum3}, false, 0},
      {"lone paren", {TParenToken::Instance()}, false, 0},
      {"memory token wraps the operand before",
       {Num(7), new TMemFuncToken(0x29, 3), Num(1), Plus()},
       true,
       0},
      {"memory token with nothing before", {new TMemFuncToken(0x29, 3), Num(1), Plus()}, false, 0},
  };
  for (const auto& c : cases) {
    TParsedTokenList list(c.tokens);
    list.ResetPositionToLast();
    EXPECT_EQ(list.Flush(), c.ok) << c.name;
    EXPECT_EQ(list.SavePosition(), c.position) << c.name;
    list.ResetPositionToLast();
    if (c.ok)
      list.FlushEx();
    else
      EXPECT_EQ(CoreErrorCode([&] { list.FlushEx(); }), 0x16) << c.name;
  }
}

// The recursive walk the iterative Flush replaces, kept here as the oracle: same answer and
// same position on every list.
bool RecursiveFlush(TParsedTokenList& list) {
  if (list.SavePosition() <= 0) return false;
  TBaseParsedToken* t = list.LightPop();
  bool ok = true;
  for (int32_t i = 0; i < t->FlushCount(); ++i) ok = RecursiveFlush(list) && ok;
  return ok;
}

TEST(ParsedTokenList, FlushAgreesWithTheRecursiveWalk) {
  TFunctionCache cache;
  std::mt19937 random(15);
  for (int round = 0; round < 2000; ++round) {
    std::vector<TBaseParsedToken*> tokens;
    const int n = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      switch (random() % 6) {
        case 0:
          tokens.push_back(Num(i));
          break;
        case 1:
          tokens.push_back(Plus());
          break;
        case 2:
          tokens.push_back(TNegToken::Instance());
          break;
        case 3:
          tokens.push_back(TParenToken::Instance());
          break;
        case 4:
          tokens.push_back(new TUnsupportedToken(static_cast<int32_t>(random() % 4) - 1, 0x18));
          break;
        default:
          tokens.push_back(TParsedTokenListBuilder::GetParsedFormula(
              0x22, TXlsFunction::GetData(4), static_cast<uint8_t>(random() % 4), &cache));
      }
    }
    TParsedTokenList list(tokens);
    for (int32_t start = 1; start <= n; ++start) {
      list.MoveTo(start);
      const bool ok = list.Flush();
      const int32_t position = list.SavePosition();
      list.MoveTo(start);
      EXPECT_EQ(RecursiveFlush(list), ok) << "round " << round << " start " << start;
      EXPECT_EQ(list.SavePosition(), position) << "round " << round << " start " << start;
    }
  }
}

// Runs f on a thread with a 256 KB stack: a walk that takes a stack frame per operand
// overflows it on the chains below, a bounded one does not.
void RunOnSmallStack(const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A formula file may hold a chain of 100,000 operators; walking it must not use a stack
// frame per operand.
TEST(ParsedTokenList, FlushesVeryLongChains) {
  constexpr int kOperators = 50000;
  std::vector<TBaseParsedToken*> leftDeep{Num(0)};  // ((0+1)+2)+...
  for (int i = 1; i <= kOperators; ++i) {
    leftDeep.push_back(Num(i));
    leftDeep.push_back(Plus());
  }
  std::vector<TBaseParsedToken*> rightDeep;  // 0+(1+(2+...))
  for (int i = 0; i <= kOperators; ++i) rightDeep.push_back(Num(i));
  for (int i = 0; i < kOperators; ++i) rightDeep.push_back(Plus());
  std::vector<TBaseParsedToken*> missing{Num(0)};  // one operand short
  for (int i = 0; i < 2 * kOperators; ++i) missing.push_back(Plus());
  TParsedTokenList left(leftDeep);
  TParsedTokenList right(rightDeep);
  TParsedTokenList shortOne(missing);
  RunOnSmallStack([&] {
    for (TParsedTokenList* list : {&left, &right}) {
      list->ResetPositionToLast();
      EXPECT_TRUE(list->Flush());
      EXPECT_EQ(list->SavePosition(), 0);
      list->MoveTo(list->Count() - 1);  // without the last operator one operand is left over
      EXPECT_TRUE(list->Flush());
      EXPECT_GT(list->SavePosition(), 0);
    }
    shortOne.ResetPositionToLast();
    EXPECT_FALSE(shortOne.Flush());
  });
}

TEST(ParsedTokenList, IsArrayFormulaOnlyForALonePointer) {
  EXPECT_TRUE(MakeList({new TExp_Token(0, 0)})->IsArrayFormula());
  EXPECT_FALSE(MakeList({new TExp_Token(0, 0), Num(1)})->IsArrayFormula());
  EXPECT_FALSE(MakeList({Num(1)})->IsArrayFormula());
  EXPECT_FALSE(MakeList({new TTableToken(0, 0)})->IsArrayFormula());
}

TEST(ParsedTokenList, CloneWithinAWorkbook) {
  TFunctionCache cache;
  TBaseFunctionToken* sum =
      TParsedTokenListBuilder::GetParsedFormula(0x41, TXlsFunction::GetData(4), 1, &cache);
  TAttrSpaceToken* space = cache.GetAttrSpaceToken(1, 2, false);
  auto list = MakeList({space, new TRefToken(0x24, 1, 2, false, true), sum, TParenToken::Instance(),
                        new TStrDataToken(u"x", u"", false), TConcatToken::Instance()});
  auto copy = list->Clone(false, &cache);
  ASSERT_EQ(copy->Count(), list->Count());
  EXPECT_TRUE(list->SameTokens(copy.get()));
  EXPECT_EQ(copy->GetToken(0), space);
  EXPECT_NE(copy->GetToken(1), list->GetToken(1));  // owned tokens are copied
  EXPECT_EQ(copy->GetToken(2), sum);
  EXPECT_EQ(copy->GetToken(3), TParenToken::Instance());
  EXPECT_NE(copy->GetToken(4), list->GetToken(4));
  EXPECT_EQ(cache.FunctionCount(), 1);
}

TEST(ParsedTokenList, FullCloneMovesSharedTokensToTheTargetCache) {
  TFunctionCache source;
  TBaseFunctionToken* sum =
      TParsedTokenListBuilder::GetParsedFormula(0x42, TXlsFunction::GetData(4), 2, &source);
  TBaseFunctionToken* udf =
      TParsedTokenListBuilder::GetParsedFormula(0x42, TXlsFunction::GetData(255), 2, &source);
  auto* array = new TArrayDataToken(0x60, TFormulaValueArray2{{TSingleFormulaValue(1.0)}});
  source.AddArrayToken(array);
  TAttrSpaceToken* space = source.GetAttrSpaceToken(4, 3, true);
  auto list = MakeList({Num(1), Num(2), sum, array, space, TAttrVolatileToken::Instance()});
  TFunctionCache target;  // made before the copies, so it outlives them
  {
    auto copy = list->Clone(true, &target);
    auto again = list->Clone(true, &target);
    EXPECT_TRUE(list->SameTokens(copy.get()));
    TBaseParsedToken* sumCopy = copy->GetToken(2);
    EXPECT_NE(sumCopy, sum);
    EXPECT_EQ(target.TryGetValue(4, 0x42, 2), sumCopy);
    EXPECT_EQ(again->GetToken(2), sumCopy);  // the key is shared in the target too
    EXPECT_NE(copy->GetToken(3), array);
    EXPECT_EQ(target.ArrayCount(), 2);
    EXPECT_EQ(copy->GetToken(4), target.GetAttrSpaceToken(4, 3, true));
    EXPECT_NE(copy->GetToken(4), space);
    EXPECT_EQ(copy->GetToken(5), TAttrVolatileToken::Instance());
    // A user-defined call stays its own kind in the target.
    TBaseFunctionToken* udfCopy = static_cast<TBaseFunctionToken*>(udf->FullClone(target));
    EXPECT_NE(dynamic_cast<TUserDefinedToken*>(udfCopy), nullptr);
  }
  EXPECT_EQ(source.FunctionCount(), 2);
}

TEST(ParsedTokenList, SameTokensComparesFromTheEnd) {
  auto a = MakeList({new TRefToken(0x24, 1, 1, false, false), Num(2), Plus()});
  auto b = MakeList({new TRefToken(0x24, 1, 1, false, false), Num(2), Plus()});
  auto c = MakeList({new TRefToken(0x24, 1, 1, true, false), Num(2), Plus()});
  auto shorter = MakeList({Num(2), Plus()});
  EXPECT_TRUE(a->SameTokens(b.get()));
  EXPECT_FALSE(a->SameTokens(c.get()));
  EXPECT_FALSE(a->SameTokens(shorter.get()));
  EXPECT_FALSE(a->SameTokens(nullptr));
}

TEST(ParsedTokenList, UnShareReplacesRelativeReferences) {
  // Walks backwards as the shared-formula arrangement does; the old tokens are freed.
  auto list = MakeList({new TRefNToken(0x2C, -1, 1, false, false, 1),
                        new TAreaNToken(0x4D, 0, 0, true, false, 2, 0, false, false, 1), Plus(),
                        new TRefToken(0x24, 9, 9, false, false)});
  list->ResetPositionToLast();
  while (!list->Bof()) {
    const int32_t base = list->LightPop()->GetBaseId();
    if (base == 0x2C || base == 0x2D) list->UnShare(5, 3, 1);
  }
  auto* ref = dynamic_cast<TRefToken*>(list->GetToken(0));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->GetId(), 0x24);
  EXPECT_EQ(ref->Row, 4);
  EXPECT_EQ(ref->Col, 4);
  auto* area = dynamic_cast<TAreaToken*>(list->GetToken(1));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(typeid(*area), typeid(TAreaToken));
  EXPECT_EQ(area->GetId(), 0x45);
  EXPECT_EQ(area->Row1, 0);
  EXPECT_EQ(area->Row2, 7);
  EXPECT_EQ(area->Col2, 3);

  list->MoveTo(2);  // the operator
  EXPECT_EQ(CoreErrorCode([&] { list->UnShare(0, 0, 1); }), 0);
  EXPECT_EQ(CoreErrorCode([&] { list->ArrangeRelativeRefs(1, 1, 1); }), 0);
  list->MoveTo(0);
  list->ArrangeRelativeRefs(1, 1, 1);  // absolute token now: nothing moves
  EXPECT_EQ(ref->Row, 4);
}

TEST(ParsedTokenList, SetTokenIdKeepsTheTokenThatCarriesTheCode) {
  TFunctionCache cache;
  TBaseFunctionToken* f =
      TParsedTokenListBuilder::GetParsedFormula(0x21, TXlsFunction::GetData(15), 1, &cache);
  auto list = MakeList({new TRefToken(0x24, 0, 0, false, false), f});
  TBaseParsedToken* ref = list->GetToken(0);
  list->SetTokenId(0, 0x44, &cache);
  list->SetTokenId(1, 0x41, &cache);
  EXPECT_EQ(list->GetToken(0), ref);
  EXPECT_EQ(ref->GetId(), 0x44);
  EXPECT_NE(list->GetToken(1), f);
  EXPECT_EQ(list->GetToken(1)->GetId(), 0x41);
  EXPECT_EQ(f->GetId(), 0x21);
}

// A record holds its list in place, so lists are moved: the tokens change owner once, the
// target's own tokens are released, and shared ones are left to their cache (the sanitizer
// sees a leak or a double free).
TEST(ParsedTokenList, MoveHandsTheTokensOverOnce) {
  TFunctionCache cache;
  TBaseParsedToken* sum = TParsedTokenListBuilder::GetParsedFormula(0x41, TXlsFunction::GetData(15), 1, &cache);
  TParsedTokenList source({Num(1), Num(2), Plus()});
  TBaseParsedToken* first = source.GetToken(0);

  TParsedTokenList moved(std::move(source));
  EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move): the source is left empty
  ASSERT_EQ(moved.Count(), 3);
  EXPECT_EQ(moved.GetToken(0), first);

  TParsedTokenList target({Num(5), sum});
  target = std::move(moved);
  EXPECT_TRUE(moved.IsEmpty());  // NOLINT(bugprone-use-after-move)
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.GetToken(0), first);

  auto& self = target;
  target = std::move(self);  // moving onto itself keeps the tokens
  EXPECT_EQ(target.Count(), 3);
}

TEST(ParsedTokenListBuilder, HandsOverAndFreesOwnedTokensOnly) {
  TFunctionCache cache;
  TParsedTokenListBuilder builder;
  builder.Add(Num(1));
  builder.Add(TParsedTokenListBuilder::GetParsedFormula(0x41, TXlsFunction::GetData(15), 1, &cache));
  builder.Add(cache.GetAttrSpaceToken(0, 1, false));
  builder.Add(Num(2));
  builder.Add(Plus());
  EXPECT_EQ(builder.Count(), 5);
  builder.RemoveAt(0);  // an owned token: freed (the sanitizer sees a leak or a double free)
  builder.RemoveAt(0);  // a shared one: left to the cache
  EXPECT_EQ(builder.Count(), 3);
  EXPECT_THROW(builder.RemoveAt(3), EArgumentOutOfRangeException);
  EXPECT_THROW(builder.Item(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(builder.SetItem(3, Plus()), EArgumentOutOfRangeException);
  TBaseParsedToken* two = builder.Item(1);
  builder.SetItem(1, Num(3));  // replacing does not free: the caller still holds it
  TBaseParsedToken::FreeToken(two);

  auto list = builder.ToParsedTokenList();
  EXPECT_EQ(builder.Count(), 0);
  EXPECT_EQ(list->Count(), 3);

  TParsedTokenListBuilder failed;  // a formula that failed half way: the builder frees
  failed.Add(Num(1));
  failed.Add(TParsedTokenListBuilder::GetParsedOp(0x10));
  failed.Add(TParsedTokenListBuilder::GetParsedFormula(0x41, TXlsFunction::GetData(15), 1, &cache));
}

// Whether a token lies inside the given block.
bool InBlock(const TBaseParsedToken* token, const void* block, size_t bytes) {
  const auto* at = reinterpret_cast<const std::byte*>(token);
  const auto* start = static_cast<const std::byte*>(block);
  return at >= start && at < start + bytes;
}

// Made tokens go into the block the builder is given, as long as they fit; kept tokens stay
// where they are. Every token must be released exactly once whatever path it takes (the
// sanitizer build sees a leak, a double free or a read of freed memory).
TEST(InPlaceTokenBuilder, MakesTokensInTheBlockItIsGivenAndKeepsTheOthers) {
  TFunctionCache cache;
  TBaseParsedToken* sum =
      TParsedTokenListBuilder::GetParsedFormula(0x41, TXlsFunction::GetData(15), 1, &cache);
  TBaseParsedToken* heap = Num(9);
  const u16 longText(40, u'x');  // past the short-text room: the token owns a heap text
  // Room for the number, the text and the reference; the integers find none and go to the heap.
  size_t tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TNumDataToken>(0);
  tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TStrDataToken>(tokenBytes);
  tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TRefToken>(tokenBytes);
  constexpr int32_t count = 8;
  const size_t bytes = TInPlaceTokenBuilder::BlockBytes(count, tokenBytes);
  void* block = ::operator new(bytes);
  TInPlaceTokenBuilder builder;
  builder.UseBlock(block, count, tokenBytes, true);
  builder.Make<TNumDataToken>(1.5);
  builder.Make<TStrDataToken>(longText, u"", false);
  builder.Add(Plus());
  builder.Add(sum);
  builder.Add(heap);
  builder.Make<TRefToken>(0x44, 3, 4, false, true);
  builder.Make<TIntDataToken>(7);
  builder.Make<TIntDataToken>(8);
  builder.RemoveAt(6);  // a made token: destroyed where it is
  EXPECT_THROW(builder.RemoveAt(7), EArgumentOutOfRangeException);
  ASSERT_EQ(builder.Count(), 7);

  TParsedTokenList list = builder.ToList();
  EXPECT_EQ(builder.Count(), 0);
  ASSERT_EQ(list.Count(), 7);
  for (int32_t i : {0, 1, 5}) EXPECT_TRUE(InBlock(list.GetToken(i), block, bytes)) << i;
  EXPECT_FALSE(InBlock(list.GetToken(6), block, bytes));
  EXPECT_EQ(static_cast<TNumDataToken*>(list.GetToken(0))->GetData(), 1.5);
  EXPECT_EQ(static_cast<TStrDataToken*>(list.GetToken(1))->GetData(), longText);
  EXPECT_EQ(list.GetToken(2), Plus());
  EXPECT_EQ(list.GetToken(3), sum);
  EXPECT_EQ(list.GetToken(4), heap);
  const auto* ref = dynamic_cast<TRefToken*>(list.GetToken(5));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->Row, 3);
  EXPECT_EQ(ref->Col, 4);
  EXPECT_EQ(static_cast<TIntDataToken*>(list.GetToken(6))->GetData(), 8);

  // A copy of a token in the block is a token of its own; a replaced one is destroyed in place.
  auto copy = list.Clone(false, &cache);
  EXPECT_TRUE(list.SameTokens(copy.get()));
  EXPECT_NE(copy->GetToken(1), list.GetToken(1));
  list.ReplaceToken(1, Num(2));
  list.ReplaceToken(0, list.GetToken(0)->SetId(ptg::Num, &cache));  // the same token: kept
  TParsedTokenList moved(std::move(list));
  EXPECT_EQ(static_cast<TNumDataToken*>(moved.GetToken(0))->GetData(), 1.5);
  copy.reset();
  EXPECT_EQ(static_cast<TNumDataToken*>(moved.GetToken(1))->GetData(), 2.0);

  // The builder can be used again, and frees what it still holds when it goes.
  builder.Make<TNumDataToken>(3.0);
  EXPECT_EQ(builder.ToList().Count(), 1);
  builder.Make<TStrDataToken>(longText, u"", false);
  builder.Add(Num(4));
}

// A lent block stays its lender's; more tokens than a block was given for are an internal
// fault, and the builder still frees every token it made.
TEST(InPlaceTokenBuilder, LentBlocksAndBlocksTooSmall) {
  const size_t tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TStrDataToken>(0);
  const size_t bytes = TInPlaceTokenBuilder::BlockBytes(1, tokenBytes);
  auto lent = std::make_unique<std::byte[]>(bytes + __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void* block = lent.get() + (__STDCPP_DEFAULT_NEW_ALIGNMENT__ -
                              reinterpret_cast<uintptr_t>(lent.get()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  {
    TInPlaceTokenBuilder builder;
    builder.UseBlock(block, 1, tokenBytes, false);
    builder.Make<TStrDataToken>(u16(40, u'y'), u"", false);
    TParsedTokenList list = builder.ToList();
    EXPECT_TRUE(InBlock(list.GetToken(0), block, bytes));
  }  // the list destroys its token and leaves the block alone
  TInPlaceTokenBuilder builder;
  builder.UseBlock(::operator new(bytes), 1, tokenBytes, true);
  builder.Make<TStrDataToken>(u16(40, u'z'), u"", false);
  builder.Make<TStrDataToken>(u16(40, u'z'), u"", false);
  EXPECT_EQ(CoreErrorCode([&] { builder.ToList(); }), static_cast<int32_t>(TVadErr::InternalError));
}

// Without a block every made token lives on the heap and the list holds a block of pointers;
// formulas longer than the builder's own entries keep their order.
TEST(InPlaceTokenBuilder, WithoutABlockTokensAreMadeOnTheHeap) {
  TInPlaceTokenBuilder builder;
  constexpr int32_t count = 300;
  for (int32_t i = 0; i < count; ++i) {
    if (i % 2 == 0)
      builder.Make<TStrDataToken>(u16(30, static_cast<char16_t>(u'a' + i % 26)), u"", false);
    else
      builder.Make<TRefToken>(0x24, i, i % 256, true, true);
  }
  TParsedTokenList list = builder.ToList();
  ASSERT_EQ(list.Count(), count);
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    if (i % 2 == 0)
      EXPECT_EQ(static_cast<TStrDataToken*>(list.GetToken(i))->GetData(),
                u16(30, static_cast<char16_t>(u'a' + i % 26)));
    else
      EXPECT_EQ(static_cast<TRefToken*>(list.GetToken(i))->Row, i);
  }
  TInPlaceTokenBuilder failed;  // a long formula that failed half way: the builder frees
  for (int32_t i = 0; i < count; ++i) failed.Make<TStrDataToken>(u16(30, u'z'), u"", false);
}

// A list of plain tokens in its block is let go without visiting them; once a token is
// replaced it is visited again, so a heap token put in its place is freed.
TEST(InPlaceTokenBuilder, ListsOfPlainTokensStillFreeWhatReplacesThem) {
  size_t tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TRefToken>(0);
  tokenBytes = TInPlaceTokenBuilder::AddTokenBytes<TAreaToken>(tokenBytes);
  TInPlaceTokenBuilder builder;
  builder.UseBlock(::operator new(TInPlaceTokenBuilder::BlockBytes(3, tokenBytes)), 3, tokenBytes, true);
  builder.Make<TRefToken>(0x44, 1, 2, false, false);
  builder.Make<TAreaToken>(0x25, 0, 0, true, true, 5, 5, true, true);
  builder.Add(Plus());
  TParsedTokenList list = builder.ToList();
  list.ReplaceToken(1, new TStrDataToken(u16(40, u'w'), u"", false));
  EXPECT_EQ(static_cast<TStrDataToken*>(list.GetToken(1))->GetData(), u16(40, u'w'));
}

TEST(ParsedTokenListBuilder, OperatorsAreProgramWide) {
  for (int32_t code :
       {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x12, 0x13, 0x14}) {
    TBaseParsedToken* op = TParsedTokenListBuilder::GetParsedOp(code);
    EXPECT_EQ(op, TParsedTokenListBuilder::GetParsedOp(code));
    EXPECT_EQ(op->GetId(), code);
    EXPECT_TRUE(op->IsStatic());
    EXPECT_EQ(op->ArgCount, code >= 0x12 ? 1 : 2) << code;
  }
  for (int32_t code : {0x0F, 0x10, 0x11, 0x18}) {
    TParsedTokenListBuilder b;  // owns the two new tokens
    b.Add(TParsedTokenListBuilder::GetParsedOp(code));
    b.Add(TParsedTokenListBuilder::GetParsedOp(code));
    EXPECT_NE(b.Item(0), b.Item(1));
    EXPECT_NE(dynamic_cast<TUnsupportedToken*>(b.Item(0)), nullptr);
    EXPECT_EQ(b.Item(0)->GetId(), code);
    EXPECT_EQ(b.Item(0)->ArgCount, 2);
  }
}

TEST(ParsedTokenListBuilder, FunctionTokensAreSharedByKey) {
  TFunctionCache cache;
  const TCellFunctionData* sum = TXlsFunction::GetData(4);
  TBaseFunctionToken* a = TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, &cache);
  EXPECT_EQ(TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, &cache), a);
  EXPECT_NE(TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 3, &cache), a);
  EXPECT_EQ(a->GetFunctionData(), sum);
  EXPECT_EQ(a->ArgCount, 2);
  EXPECT_EQ(dynamic_cast<TUserDefinedToken*>(a), nullptr);
  TBaseFunctionToken* udf =
      TParsedTokenListBuilder::GetParsedFormula(0x42, TXlsFunction::GetData(255), 2, &cache);
  EXPECT_NE(dynamic_cast<TUserDefinedToken*>(udf), nullptr);
  // Made without a workbook, a token goes to the program-wide cache: still one per key.
  EXPECT_EQ(TParsedTokenListBuilder::GetParsedFormula(0x62, sum, 7, nullptr),
            TParsedTokenListBuilder::GetParsedFormula(0x62, sum, 7, nullptr));
}

TEST(TokenRecords, OneCellRefAndAddress) {
  std::unordered_set<TOneCellRef> cells{TOneCellRef::Create(1, 2), TOneCellRef::Create(2, 1)};
  EXPECT_EQ(cells.size(), 2u);
  EXPECT_TRUE(cells.count(TOneCellRef::Create(1, 2)));
  EXPECT_FALSE(cells.count(TOneCellRef::Create(1, 1)));

  EXPECT_TRUE(AddressIsNull(AddressNull()));
  EXPECT_FALSE(AddressHasValue(AddressNull()));
  EXPECT_TRUE(AddressHasValue(TAddress::Create(nullptr, 1, -1, -1)));
  EXPECT_TRUE(AddressHasValue(TAddress::Create(nullptr, u"Book.xls", -1, -1, -1)));
  EXPECT_TRUE(AddressHasValue(TAddress::Create(nullptr, -1, 0, -1)));
  EXPECT_EQ(AddressNull(), TAddress::Create(nullptr, -1, -1, -1));
}

}  // namespace
}  // namespace moravex
