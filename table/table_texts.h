#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "game/card.h"
#include "l10n/name_gender.h"

namespace vellisar {

// The banner and bubble texts: finished texts in the current language, built when shown. Seat 0
// takes the "You" forms; seats 1 and 2 lead with their names from `names` (one per seat), and
// where a verb agrees with the name, in the form of the seat's gender in `genders`.
using SeatNames = std::span<const std::string>;

std::string suitName(Suit suit);
std::string playingBanner(int seat, SeatNames names, int64_t contract);
std::string playsDarkBanner(int seat, SeatNames names);
std::string backedOutBanner(int seat, SeatNames names, const SeatGenders& genders = {});
std::string gaveUpBanner(int seat, SeatNames names, const SeatGenders& genders = {});
std::string cardReceivedBanner(int receiver, SeatNames names);
std::string marriageBanner(int seat, SeatNames names, Suit suit, int64_t points);
std::string fourAcesBanner(int seat, SeatNames names);
std::string redealBanner();
std::string goldenDealBanner();
// How many cards the player still has to choose to give away.
std::string giveAwayBanner(int remaining);

// A bid shows its value in plain digits; a pass shows the catalogue's word.
std::string bidBubble(int64_t bid);
std::string passBubble();
std::string contractBubble(int64_t contract, bool hidden);

}  // namespace vellisar
