#include "statement/SharedText.h"

#include <functional>

namespace moravex {

TSharedText MakeSharedText(u16v Text) {
  if (Text.empty()) return nullptr;
  return std::make_shared<const u16>(Text);
}

TSharedText TTextInterner::Share(u16v Text) {
  if (Text.empty()) return nullptr;
  const uint64_t hash = std::hash<u16v>{}(Text);
  const auto holds = [&](const TSlot& slot) {
    return slot.KeyHash == hash && u16v(*FTexts[slot.Index - 1]) == Text;
  };
  if (const TSlot* found = FTable.Find(hash, holds)) return FTexts[found->Index - 1];
  TSharedText made = MakeSharedText(Text);
  if (FTexts.size() < kMostTexts && FUnits + Text.size() <= kMostUnits) {
    FTable.ReserveOne();
    TSlot& slot = FTable.Probe(hash, holds);
    FTexts.push_back(made);
    slot = TSlot{hash, static_cast<uint32_t>(FTexts.size())};
    FTable.Filled();
    FUnits += Text.size();
  }
  return made;
}

}  // namespace moravex
