#pragma once
#include <string>

#include "base/enum_names.h"

namespace vellisar {

// The questions the engine asks a seat; one SeatPlayer operation each, in this order.
enum class DecisionKind { bid, distribute, hiddenGame, unhide, discard, raise, play, claim };

inline constexpr EnumNames<DecisionKind, 8> kDecisionKindNames{
    {"bid", "distribute", "hiddenGame", "unhide", "discard", "raise", "play", "claim"}};

// "DecisionKind.play"
inline std::string toString(DecisionKind kind) {
  return "DecisionKind." + std::string(kDecisionKindNames.nameOf(kind));
}

}  // namespace vellisar
