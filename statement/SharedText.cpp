#include "statement/SharedText.h"

#include <functional>
#include <utility>

namespace moravex {

TSharedText TSharedText::Make(u16v Text) {
  TSharedText made;
  if (!Text.empty()) made.FBody = new TBody{{1}, u16(Text)};
  return made;
}

void TSharedText::Release() noexcept {
  if (FBody && FBody->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBody;
  FBody = nullptr;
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
