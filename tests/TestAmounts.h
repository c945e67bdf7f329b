// Amounts as a statement holds them, for tests that check a shortcut of the number texts
// against the general conversion over many values.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace moravex::testing {

// count amounts, alternately positive and negative, of 0 to 6 decimals at every magnitude
// from 1E-14 to 1E13; the same seed gives the same amounts.
inline std::vector<double> SampleAmounts(uint64_t seed, int count) {
  std::vector<double> values;
  values.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const int decimals = static_cast<int>(seed >> 61) % 7;
    const double whole = static_cast<double>((seed >> 8) % 10'000'000'000'000ull);
    const double v = whole / std::pow(10.0, decimals + static_cast<int>((seed >> 4) % 9));
    values.push_back(i % 2 == 0 ? v : -v);
  }
  return values;
}

}  // namespace moravex::testing
