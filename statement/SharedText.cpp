#include "statement/SharedText.h"

namespace moravex {

TSharedText MakeSharedText(u16v Text) {
  if (Text.empty()) return nullptr;
  return std::make_shared<const u16>(Text);
}

TSharedText TTextInterner::Share(u16v Text) {
  if (Text.empty()) return nullptr;
  if (const auto found = FTexts.find(Text); found != FTexts.end()) return found->second;
  TSharedText made = MakeSharedText(Text);
  if (FTexts.size() < kMostTexts && FUnits + Text.size() <= kMostUnits) {
    FTexts.emplace(u16v(*made), made);
    FUnits += Text.size();
  }
  return made;
}

}  // namespace moravex
