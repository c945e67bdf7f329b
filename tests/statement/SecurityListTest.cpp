// The security registry and the lookups of investment rows.
#include "ParsedModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace moravex {
namespace {

// ---------------------------------------------------------------------------------------
// Securities

TEST_F(ParsedModelTest, SecuritiesRegisteredByName) {
  TParsedTransaction t1, t2, t3, t4;
  t1.SetSecurityName(u"Acme Corp");
  t1.RegisterSecurityByName();
  t2.SetSecurityName(u"ACME CORP ");
  t2.SetTicker(u"ACM");
  t2.RegisterSecurityByName();
  t3.SetSecurityName(u"acme corp");
  t3.RegisterSecurityByName();
  t4.SetSecurityName(u"Beta Fund");
  t4.RegisterSecurityByName();

  TSecurityList& s = Securities();
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Keys(0), u"ACME CORP");
  EXPECT_EQ(s.Objects(0)->ID, u"1");
  EXPECT_EQ(s.Objects(0)->Name, u"Acme Corp");
  EXPECT_EQ(s.Objects(0)->TypeID, u"INTERNAL");
  EXPECT_EQ(s.Objects(0)->Ticker, u"ACM");
  EXPECT_EQ(s.Objects(1)->ID, u"2");
  for (TParsedTransaction* t : {&t1, &t2, &t3}) {
    EXPECT_EQ(t->SecurityID(), u"1");
    EXPECT_EQ(t->SecurityType(), u"INTERNAL");
  }
  EXPECT_EQ(t1.Ticker(), u"");   // registered before the ticker was known
  EXPECT_EQ(t3.Ticker(), u"ACM");  // takes the registered ticker
  EXPECT_EQ(t4.SecurityID(), u"2");

  TParsedTransaction blank;
  blank.SetSecurityName(u"   ");
  blank.RegisterSecurityByName();
  EXPECT_EQ(Securities().Count(), 2);
  EXPECT_EQ(blank.SecurityID(), u"");

  t1.PopulateSecurityByName();
  EXPECT_EQ(t1.Ticker(), u"ACM");
  blank.SetSecurityID(u"9");
  blank.SetSecurityName(u"");
  blank.PopulateSecurityByName();
  EXPECT_EQ(blank.SecurityID(), u"");
}

TEST_F(ParsedModelTest, SecuritiesLookedUpByTypeAndId) {
  TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
  TParsedTransaction t(a);
  t.SetSecurityType(u"CUSIP");
  t.SetSecurityID(u"123456789");
  t.SetSecurityName(u"before");
  t.SetNotTouched();

  // Nothing happens before the registry is made.
  a->PopulateSecurities();
  t.PopulateSecurityById();
  t.PopulateSecurityByName();
  EXPECT_FALSE(SecuritiesExist());
  EXPECT_EQ(t.SecurityName(), u"before");

  RegisterSecurityLookup(u"000", u"", u"Internal", u"");
  RegisterSecurityLookup(u"123456789", u"cusip", u"Acme Corp", u"ACM");
  RegisterSecurityLookup(u"123456789", u"CUSIP", u"Acme Corporation", u"ACME");
  ASSERT_EQ(Securities().Count(), 2);
  EXPECT_EQ(Securities().Keys(0), u"INTERNAL:000");
  EXPECT_EQ(Securities().Objects(1)->ID, u"1");
  EXPECT_EQ(Securities().Objects(1)->TypeID, u"cusip");

  a->PopulateSecurities();
  EXPECT_EQ(t.SecurityName(), u"Acme Corporation");
  EXPECT_EQ(t.Ticker(), u"ACME");
  EXPECT_FALSE(t.isTouched());
}

// The registry is looked up once per investment row and per security of an OFX file, so
// it is a hash index over case-folded keys; it must still answer as a case-insensitive
// search of the list would: first equal key wins, and Clear forgets the index too.
TEST_F(ParsedModelTest, SecurityListIndexActsAsCaseInsensitiveSearch) {
  TSecurityList list;
  EXPECT_EQ(list.AddObject(u"CUSIP:1", std::make_unique<TSecurity>()), 0);
  EXPECT_EQ(list.AddObject(u"\u00C9COLE FUND", std::make_unique<TSecurity>()), 1);
  EXPECT_EQ(list.AddObject(u"cusip:1", std::make_unique<TSecurity>()), 2);  // a later equal key
  EXPECT_EQ(list.AddObject(u"\u212A FUND", std::make_unique<TSecurity>()), 3);
  EXPECT_EQ(list.IndexOf(u"Cusip:1"), 0);
  EXPECT_EQ(list.IndexOf(u"\u00E9cole fund"), 1);
  EXPECT_EQ(list.IndexOf(u"k fund"), 3);
  EXPECT_EQ(list.IndexOf(u"CUSIP:10"), -1);
  list.Clear();
  EXPECT_EQ(list.IndexOf(u"CUSIP:1"), -1);
  EXPECT_EQ(list.AddObject(u"CUSIP:2", std::make_unique<TSecurity>()), 0);
  EXPECT_EQ(list.IndexOf(u"cusip:2"), 0);

  // Many securities, as a large OFX security list gives: each found again by its key.
  for (int i = 0; i < 3000; ++i) RegisterSecurityLookup(IntToStr(i), u"CUSIP", u"S" + IntToStr(i), u"");
  ASSERT_EQ(Securities().Count(), 3000);
  for (int i = 0; i < 3000; i += 7) {
    const int at = Securities().IndexOf(u"cusip:" + IntToStr(i));
    ASSERT_EQ(at, i);
    EXPECT_EQ(Securities().Objects(at)->Name, u"S" + IntToStr(i));
  }
}

}  // namespace
}  // namespace moravex
