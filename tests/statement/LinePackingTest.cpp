#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "statement/LinePacking.h"

namespace moravex {
namespace {

using TBytes = std::vector<unsigned char>;

TBytes BytesOf(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }

TBytes Pack(TLinePacker& Packer, const TBytes& In) {
  TBytes out(LinePackBound(In.size()));
  out.resize(Packer.Pack(In.data(), In.size(), out.data()));
  return out;
}

// Unpacked into a buffer of exactly Bytes, so that a write or read past either end is the
// sanitizer's to see; nullopt-like empty result with Ok false on refusal.
bool Unpack(const TBytes& Packed, size_t Bytes, TBytes& Out) {
  Out.assign(Bytes, 0xAA);
  return UnpackLines(Packed.data(), Packed.size(), Out.data(), Out.size());
}

// Lines as a bank statement has them: the same shape again and again, dates, payees and
// amounts varying.
TBytes BankLines(size_t Bytes) {
  static const char* const kPayees[] = {"GROCERY OUTLET #123", "SHELL OIL 5741", "PAYROLL ACME CORP", "ATM WITHDRAWAL"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < Bytes) {
    text += "12/" + std::to_string(1 + random() % 28) + "/2024,\"" + kPayees[random() % 4] + "\",-" +
            std::to_string(random() % 100000) + "." + std::to_string(10 + random() % 90) + ",Debit";
  }
  text.resize(Bytes);
  return BytesOf(text);
}

TBytes RandomBytes(size_t Bytes, unsigned Seed) {
  std::mt19937 random(Seed);
  TBytes bytes(Bytes);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// A run repeating the Period bytes of a pattern: every copy overlaps the bytes it makes.
TBytes Periodic(size_t Period, size_t Bytes) {
  TBytes bytes(Bytes);
  size_t i = 0;
  for (unsigned char& b : bytes) b = static_cast<unsigned char>('a' + i++ % Period);
  return bytes;
}

TBytes Joined(TBytes First, const TBytes& Second) {
  First.insert(First.end(), Second.begin(), Second.end());
  return First;
}

// Short runs of a period of one to nine bytes between bytes that do not repeat: copies too
// short to need more-length bytes, from as close as one byte back, with room after them.
TBytes ShortRepeats() {
  TBytes bytes;
  for (unsigned round = 0; round < 3; ++round)
    for (size_t period = 1; period <= 9; ++period) {
      bytes = Joined(bytes, RandomBytes(6, static_cast<unsigned>(10 * round + period)));
      bytes = Joined(bytes, Periodic(period, 8 + period));
    }
  return Joined(bytes, RandomBytes(40, 99));
}

// Every input comes back exactly, within the bound, and no shorter or longer output is
// accepted for it; the packing of each is also refused at every cut short of its end.
TEST(LinePackingTest, EveryInputComesBackExactly) {
  const TBytes noise = RandomBytes(70000, 1);
  const struct {
    const char* what;
    TBytes bytes;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {'x'}},
      {"a copy's least length", BytesOf("abcdabcd")},
      {"a run of one byte", TBytes(100000, ' ')},
      {"copies two, three, seven, eight and nine back", Joined(Joined(Periodic(2, 40), Periodic(3, 40)),
                                                                Joined(Periodic(7, 300), Periodic(9, 300)))},
      {"a copy eight back, as long as the literals' fast path", Periodic(8, 24)},
      {"short copies from one to nine back, far from the ends", ShortRepeats()},
      {"literal runs across the length steps",
       Joined(Joined(RandomBytes(14, 2), TBytes(20, 'q')), Joined(RandomBytes(270, 3), RandomBytes(525, 4)))},
      {"a copy up to the last byte", Joined(RandomBytes(40, 5), RandomBytes(40, 5))},
      {"a copy ending a byte short of the end", Joined(Joined(RandomBytes(40, 5), RandomBytes(39, 5)), BytesOf("!"))},
      {"a copy from the farthest reach", Joined(Joined(RandomBytes(64, 6), RandomBytes(65535 - 64, 9)),
                                                RandomBytes(64, 6))},
      {"a copy from just past reach", Joined(Joined(RandomBytes(64, 6), RandomBytes(65536 - 64, 9)),
                                             RandomBytes(64, 6))},
      {"bytes that do not pack", noise},
      {"bytes that do not pack, then again", Joined(noise, noise)},
      {"a piece of bank lines", BankLines(size_t{256} << 10)},
  };
  TLinePacker packer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TBytes packed = Pack(packer, c.bytes);
    EXPECT_LE(packed.size(), LinePackBound(c.bytes.size()));
    TBytes out;
    ASSERT_TRUE(Unpack(packed, c.bytes.size(), out));
    ASSERT_EQ(out, c.bytes);
    EXPECT_FALSE(Unpack(packed, c.bytes.size() + 1, out));
    if (!c.bytes.empty()) {
      EXPECT_FALSE(Unpack(packed, c.bytes.size() - 1, out));
    }
    if (c.bytes.size() < 1000) {
      for (size_t cut = 0; cut < packed.size(); ++cut) {
        ASSERT_FALSE(Unpack(TBytes(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut)), c.bytes.size(), out))
            << cut;
      }
    }
  }
}

// What the packing is for: a statement's lines and runs take a fraction of their size.
TEST(LinePackingTest, RepeatedShapesPackSmall) {
  TLinePacker packer;
  const TBytes lines = BankLines(size_t{256} << 10);
  EXPECT_LT(Pack(packer, lines).size(), lines.size() / 2);
  EXPECT_LT(Pack(packer, TBytes(100000, ' ')).size(), size_t{500});
}

// One packer serves many runs, its table kept: a run never refers to an earlier one's bytes,
// which may be gone, and packs as a fresh packer packs it.
TEST(LinePackingTest, ARunNeverRefersToAnEarlierOne) {
  TLinePacker used;
  const TBytes first = BankLines(100000);
  TBytes second = BankLines(50000);
  second[0] = '#';
  Pack(used, first);
  const TBytes packed = Pack(used, second);
  TLinePacker fresh;
  EXPECT_EQ(packed, Pack(fresh, second));
  TBytes out;
  ASSERT_TRUE(Unpack(packed, second.size(), out));
  EXPECT_EQ(out, second);
  // A slot the earlier run left for "abcdY" at 20 would name, in the next run, the "abcdQ" at 20
  // for the "abcdY" at 30: a copy a fresh packer does not take. Every other four bytes differ.
  TBytes before(100), after(100);
  for (size_t i = 0; i < 100; ++i) before[i] = after[i] = static_cast<unsigned char>(0x80 + i);
  std::copy_n("abcdY", 5, before.begin() + 20);
  std::copy_n("abcdQ", 5, after.begin() + 20);
  std::copy_n("abcdY", 5, after.begin() + 30);
  Pack(used, before);
  EXPECT_EQ(Pack(used, after), Pack(fresh, after));
}

// Damaged packed bytes are refused, with nothing read or written outside the buffers (the
// buffers are exactly as large as they claim, for the sanitizer to see any step past them).
TEST(LinePackingTest, DamagedBytesAreRefused) {
  const struct {
    const char* what;
    TBytes packed;
    size_t bytes;
  } cases[] = {
      {"nothing at all", {}, 0},
      {"nothing for one byte", {}, 1},
      {"literals past the packed bytes", {0x30, 'a', 'b'}, 3},
      {"literals past the output", {0x30, 'a', 'b', 'c'}, 2},
      {"a run's more-length bytes missing", {0xF0}, 15},
      {"a run's more-length bytes unended", {0xF0, 255, 255}, 600},
      {"an offset cut short", {0x10, 'a', 1}, 5},
      {"a copy from no distance", {0x10, 'a', 0, 0, 0x00}, 5},
      {"a copy from before the start", {0x10, 'a', 2, 0, 0x00}, 5},
      {"a copy from far before the start", {0x10, 'a', 0xFF, 0xFF, 0x00}, 5},
      {"a copy past the output", {0x11, 'a', 1, 0, 0x00}, 5},
      {"a long copy past the output", {0x1F, 'a', 1, 0, 200, 0x00}, 100},
      {"a copy's more-length bytes missing", {0x1F, 'a', 1, 0}, 30},
      {"a copy and no final literals", {0x10, 'a', 1, 0}, 5},
      {"an output left short", {0x10, 'a', 1, 0, 0x00}, 6},
      {"bytes after the output is full", {0x10, 'a', 1, 0, 0x00, 0x10, 'b'}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBytes out;
    EXPECT_FALSE(Unpack(c.packed, c.bytes, out));
  }
  // The same copies with the packed bytes and the output long enough for the way most
  // sequences take, which checks fewer ends: each is followed by sixty literals that end the
  // output, so that only the copy is wrong.
  TBytes ending = {0xF0, 60 - 15};
  ending.resize(ending.size() + 60, 'z');
  const struct {
    const char* what;
    TBytes packed;
    size_t bytes;  // before the ending
  } farFromTheEnds[] = {
      {"a copy from no distance", {0x10, 'a', 0, 0}, 5},
      {"a copy from before the start", {0x10, 'a', 2, 0}, 5},
      {"a copy from far before the start", {0x10, 'a', 0xFF, 0xFF}, 5},
      {"a copy from before the start, eight back", {0x3E, 'a', 'b', 'c', 8, 0}, 21},
  };
  for (const auto& c : farFromTheEnds) {
    SCOPED_TRACE(c.what);
    TBytes out;
    EXPECT_FALSE(Unpack(Joined(c.packed, ending), c.bytes + 60, out));
  }
  // Their well-formed neighbour is taken.
  TBytes whole;
  ASSERT_TRUE(Unpack(Joined({0x3E, 'a', 'b', 'c', 3, 0}, ending), 21 + 60, whole));
  EXPECT_EQ(whole, Joined(BytesOf("abcabcabcabcabcabcabc"), TBytes(60, 'z')));
  // The well-formed neighbours of those cases are taken.
  TBytes out;
  ASSERT_TRUE(Unpack({0x10, 'a', 1, 0, 0x00}, 5, out));
  EXPECT_EQ(out, BytesOf("aaaaa"));
  ASSERT_TRUE(Unpack({0x1F, 'a', 1, 0, 80, 0x00}, 100, out));
  EXPECT_EQ(out, TBytes(100, 'a'));
  ASSERT_TRUE(Unpack({0x00}, 0, out));
}

}  // namespace
}  // namespace moravex
