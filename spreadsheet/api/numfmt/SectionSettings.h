// The settings one section renders with. Almost every section reads the settings in force
// unchanged, and a whole settings record (dozens of names and patterns) is costly to copy
// for each cell, so the record in force is only referred to; a locale block ("[$-407]")
// that switches culture gives the section a record of its own.
#pragma once

#include <optional>
#include <utility>

#include "platform/FormatSettings.h"

namespace moravex::TVadNumberFormat {

class TSectionSettings {
 public:
  // Refers to base, which must outlive this object (and every copy of it that still refers).
  explicit TSectionSettings(const TFormatSettings& base) : FActive(&base) {}
  TSectionSettings(const TSectionSettings& other) : FOwned(other.FOwned), FActive(other.FActive) { Repoint(); }
  TSectionSettings& operator=(const TSectionSettings& other) {
    if (this != &other) {
      FOwned = other.FOwned;
      FActive = other.FActive;
      Repoint();
    }
    return *this;
  }
  TSectionSettings(TSectionSettings&& other) noexcept
      : FOwned(std::move(other.FOwned)), FActive(other.FActive) {
    Repoint();
  }
  TSectionSettings& operator=(TSectionSettings&& other) noexcept {
    if (this != &other) {
      FOwned = std::move(other.FOwned);
      FActive = other.FActive;
      Repoint();
    }
    return *this;
  }

  const TFormatSettings& Get() const { return *FActive; }
  // From here on the section renders with settings.
  void Replace(TFormatSettings settings) {
    FOwned = std::move(settings);
    FActive = &*FOwned;
  }

 private:
  // A record of our own must be read from this object, never from the one it came from.
  void Repoint() {
    if (FOwned) FActive = &*FOwned;
  }

  std::optional<TFormatSettings> FOwned;
  const TFormatSettings* FActive;
};

}  // namespace moravex::TVadNumberFormat
