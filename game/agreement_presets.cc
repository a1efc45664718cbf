#include "game/agreement_presets.h"

namespace vellisar {

std::optional<std::string_view> Agreements::presetId() const {
  // Field-by-field equality is the same test as comparing the JSON texts: both cover all 62.
  for (const auto& preset : kAgreementPresets) {
    if (preset.rules == *this) return preset.id;
  }
  return std::nullopt;
}

const AgreementPreset* findAgreementPreset(std::string_view id) {
  for (const auto& preset : kAgreementPresets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

}  // namespace vellisar
