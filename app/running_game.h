#pragma once
#include <string>

#include "base/enum_names.h"

namespace vellisar {

// Which game a menu-like screen was opened from: none for the root menu's pages.
enum class RunningGame { none, singlePlayer, online };
inline constexpr EnumNames<RunningGame, 3> kRunningGameNames{{"none", "singlePlayer", "online"}};

// How the menu opened over a game was closed, when it was closed with a choice.
enum class MenuOutcome { newGame, resume };
inline constexpr EnumNames<MenuOutcome, 2> kMenuOutcomeNames{{"newGame", "resume"}};

// The answer of the gameplay-change guard.
enum class GameplayChange { proceed, proceedAndEndGame, cancelled, blocked };
inline constexpr EnumNames<GameplayChange, 4> kGameplayChangeNames{
    {"proceed", "proceedAndEndGame", "cancelled", "blocked"}};

// "RunningGame.online", "MenuOutcome.resume", "GameplayChange.blocked"
inline std::string toString(RunningGame v) {
  return "RunningGame." + std::string(kRunningGameNames.nameOf(v));
}
inline std::string toString(MenuOutcome v) {
  return "MenuOutcome." + std::string(kMenuOutcomeNames.nameOf(v));
}
inline std::string toString(GameplayChange v) {
  return "GameplayChange." + std::string(kGameplayChangeNames.nameOf(v));
}

}  // namespace vellisar
