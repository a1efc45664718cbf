#pragma once
#include "base/enum_names.h"

namespace vellisar {

// The enumerated settings of the settings screen, stored by their value names.

enum class AnimationSpeed { slow, normal, fast, instant };
inline constexpr EnumNames<AnimationSpeed, 4> kAnimationSpeedNames{
    {"slow", "normal", "fast", "instant"}};

enum class TableFelt { green, blue, crimson, charcoal };
inline constexpr EnumNames<TableFelt, 4> kTableFeltNames{{"green", "blue", "crimson", "charcoal"}};

enum class FirstDealer { random, rotate };
inline constexpr EnumNames<FirstDealer, 2> kFirstDealerNames{{"random", "rotate"}};

enum class HandOrder { ascending, descending };
inline constexpr EnumNames<HandOrder, 2> kHandOrderNames{{"ascending", "descending"}};

// The online game server. There is one, and it is stored under an older name of its own.
enum class GameServer { main };
inline constexpr EnumNames<GameServer, 1> kGameServerNames{{"paris"}};

}  // namespace vellisar
