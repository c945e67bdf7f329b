// The settings one section renders with. Almost every section reads the settings in force
// unchanged, and a whole settings record (dozens of names and patterns) is costly to copy
// for each cell, so the record in force is only referred to; a locale block ("[$-407]")
// that switches culture gives the section the culture's record, shared and never copied.
#pragma once

#include <memory>
#include <utility>

#include "platform/FormatSettings.h"

namespace moravex::TVadNumberFormat {

class TSectionSettings {
 public:
  // Refers to base, which must outlive this object (and every copy of it that still refers).
  explicit TSectionSettings(const TFormatSettings& base) : FActive(&base) {}

  const TFormatSettings& Get() const { return *FActive; }
  // From here on the section renders with settings, which copies of this object share.
  void Replace(std::shared_ptr<const TFormatSettings> settings) {
    FOwned = std::move(settings);
    FActive = FOwned.get();
  }

 private:
  // A record of a culture is shared, so that copying the settings (every number run tries
  // its locale blocks on a copy) copies no record.
  std::shared_ptr<const TFormatSettings> FOwned;
  const TFormatSettings* FActive;
};

}  // namespace moravex::TVadNumberFormat
