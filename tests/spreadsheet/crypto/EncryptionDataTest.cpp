#include "spreadsheet/crypto/EncryptionData.h"

#include <gtest/gtest.h>

namespace moravex {
namespace {

TEST(EncryptionData, WithoutSettingsItHasNothingToOffer) {
  TEncryptionData data(nullptr);
  EXPECT_EQ(data.Password(), u"");
  EXPECT_EQ(data.Get_Xls(), nullptr);
  EXPECT_FALSE(data.AssignedOnPassword());
  TOnPasswordEventArgs args;
  data.OnPassword(args);  // no handler: nothing happens
  EXPECT_EQ(args.Password, u"");
  EXPECT_EQ(data.Engine(), nullptr);
}

TEST(EncryptionData, TakesTheOpenPasswordWhenMadeAndAsksTheSettingsHandler) {
  auto* owner = reinterpret_cast<TExcelFile*>(0x1000);  // only compared, never used
  TProtection settings(owner);
  {
    TEncryptionData data(&settings);
    EXPECT_EQ(data.Password(), u"");  // the converter sets none: the default password
    EXPECT_EQ(data.Get_Xls(), owner);
    EXPECT_FALSE(data.AssignedOnPassword());
  }
  settings.Set_OpenPassword(u"secret");
  int calls = 0;
  settings.Set_OnPassword([&](TOnPasswordEventArgs& args) {
    ++calls;
    args.Password = u"other";
  });
  TEncryptionData data(&settings);
  settings.Set_OpenPassword(u"changed later");
  EXPECT_EQ(data.Password(), u"secret");  // a copy: later changes do not reach this open
  EXPECT_TRUE(data.AssignedOnPassword());
  TOnPasswordEventArgs args;
  data.OnPassword(args);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(args.Password, u"other");
}

// The holder owns the engine a reader gives it and frees it with itself.
TEST(EncryptionData, FreesItsEngine) {
  struct TCountingEngine : TEncryptionEngine {
    explicit TCountingEngine(int& freed) : Freed(freed) {}
    ~TCountingEngine() override { ++Freed; }
    bool CheckHash(u16v) override { return true; }
    void Decode(std::span<uint8_t>, int64_t) override {}
    int& Freed;
  };
  int freed = 0;
  {
    TEncryptionData data(nullptr);
    data.SetEngine(std::make_unique<TCountingEngine>(freed));
    data.SetEngine(std::make_unique<TCountingEngine>(freed));
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

}  // namespace
}  // namespace moravex
