#pragma once
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "game/card.h"

namespace vellisar::testing {

// A card from short ASCII text: rank 9 J Q K 10 A, then suit S C D H ("10H", "QS").
inline Card card(std::string_view text) {
  if (text.size() < 2) throw StateError("bad card text: " + std::string(text));
  const std::string_view rank = text.substr(0, text.size() - 1);
  const char suit = text.back();
  static constexpr std::string_view kRanks[] = {"9", "J", "Q", "K", "10", "A"};
  static constexpr std::string_view kSuitLetters = "SCDH";
  const auto s = kSuitLetters.find(suit);
  for (int r = 0; r < 6; ++r) {
    if (kRanks[r] == rank && s != std::string_view::npos) {
      return Card{kSuits[s], vellisar::kRanks[r]};
    }
  }
  throw StateError("bad card text: " + std::string(text));
}

// Cards separated by blanks: "AS KH 10D".
inline std::vector<Card> cards(std::string_view text) {
  std::vector<Card> out;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) out.push_back(card(word));
  return out;
}

}  // namespace vellisar::testing
