#pragma once
#include <string_view>

#include "base/enum_names.h"

namespace vellisar {

enum class AiDifficulty { easy, normal, hard, master };

inline constexpr EnumNames<AiDifficulty, 4> kAiDifficultyNames{
    {"easy", "normal", "hard", "master"}};

// The heuristic tables a level plays by; Master falls back to the Hard ones.
constexpr int aiLevel(AiDifficulty d) {
  return d == AiDifficulty::easy ? 0 : d == AiDifficulty::normal ? 1 : 2;
}
// Whether the level plays through the neural worker.
constexpr bool aiUsesNeural(AiDifficulty d) { return d == AiDifficulty::master; }

}  // namespace vellisar
