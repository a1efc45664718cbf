#pragma once
#include <array>

namespace vellisar {

// Which form a text's verb takes after a seat's name. Only a name the program chose itself knows
// its gender; a name typed by a person or sent by a server keeps the unmarked forms.
enum class NameGender { unmarked, feminine };

// By seat; seat 0 is the local player, whose texts have forms of their own.
using SeatGenders = std::array<NameGender, 3>;

inline bool isFeminineSeat(const SeatGenders& genders, int seat) {
  return seat >= 0 && seat < 3 && genders[static_cast<size_t>(seat)] == NameGender::feminine;
}

}  // namespace vellisar
