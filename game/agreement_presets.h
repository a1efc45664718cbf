#pragma once
#include <array>
#include <string_view>

#include "game/agreements.h"

namespace vellisar {

// A named rule set the player can pick instead of editing single rules.
struct AgreementPreset {
  std::string_view id;
  Agreements rules;
};

namespace detail {
constexpr Agreements strictAgreements() {
  Agreements a;
  a.mustExceedWinningScore = true;
  a.barrelThreshold = 900;
  a.forbidJumpBids = true;
  a.reshuffleOnlyAtMinimumBid = true;
  return a;
}
constexpr Agreements everythingAgreements() {
  Agreements a;
  a.allowHiddenGame = true;
  a.fourAcesLeadBonus = true;
  a.goldenRingEnabled = true;
  a.doubleBoltsInGolden = true;
  a.doubleBoltsInHiddenGame = true;
  a.fourNinesBonus = true;
  return a;
}
constexpr Agreements gentleAgreements() {
  Agreements a;
  a.roundDeclarerOwnGame = true;
  a.trapsEnabled = false;
  a.distributionCostsNothing = true;
  return a;
}
}  // namespace detail

// The four presets in the order the picker shows them.
inline constexpr std::array<AgreementPreset, 4> kAgreementPresets{{
    {"classic", kClassicAgreements},
    {"strict", detail::strictAgreements()},
    {"everything", detail::everythingAgreements()},
    {"gentle", detail::gentleAgreements()},
}};

// The preset of an id, or null.
const AgreementPreset* findAgreementPreset(std::string_view id);

}  // namespace vellisar
