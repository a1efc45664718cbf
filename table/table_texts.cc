/*
 * Turns table events into finished banner and bubble texts. Functions that need the catalogue
 * fetch it at the call, so a text keeps the language it was built in and has to be built again
 * after a language change.
 */
#include "table/table_texts.h"

#include "l10n/app_strings.h"

namespace vellisar {
namespace {

const AppStrings& strings() { return AppStrings::current(); }

// A seat outside `names` gives an empty name instead of a read past the span. The view points into
// the caller's strings, so it must not outlive them.
std::string_view nameOf(int seat, SeatNames names) {
  if (seat < 0 || static_cast<size_t>(seat) >= names.size()) return {};
  return names[static_cast<size_t>(seat)];
}

// Narrows for the catalogue calls. A value beyond int's range would not survive, so pass only
// amounts of the size of a contract or a marriage.
int asInt(int64_t v) { return static_cast<int>(v); }

}  // namespace

std::string suitName(Suit suit) {
  switch (suit) {
    case Suit::spades:
      return strings().suitSpades();
    case Suit::clubs:
      return strings().suitClubs();
    case Suit::diamonds:
      return strings().suitDiamonds();
    case Suit::hearts:
      return strings().suitHearts();
  }
  // Reached only by a value that is none of the four suits. Without a default case the compiler
  // can warn when a suit is added and not handled.
  return {};
}

std::string playingBanner(int seat, SeatNames names, int64_t contract) {
  return seat == 0 ? strings().bannerYouPlaying(asInt(contract))
                   : strings().bannerPlaying(nameOf(seat, names), asInt(contract));
}
std::string playsDarkBanner(int seat, SeatNames names) {
  return seat == 0 ? strings().bannerYouPlayDark() : strings().bannerPlaysDark(nameOf(seat, names));
}
std::string backedOutBanner(int seat, SeatNames names, const SeatGenders& genders) {
  // Seat 0 returns before the gender is looked at, since its text has a single form; gaveUpBanner
  // keeps the same order.
  if (seat == 0) return strings().bannerYouUnhide();
  return isFeminineSeat(genders, seat) ? strings().bannerUnhideFeminine(nameOf(seat, names))
                                       : strings().bannerUnhide(nameOf(seat, names));
}
std::string gaveUpBanner(int seat, SeatNames names, const SeatGenders& genders) {
  if (seat == 0) return strings().bannerYouGaveUp();
  return isFeminineSeat(genders, seat) ? strings().bannerGaveUpFeminine(nameOf(seat, names))
                                       : strings().bannerGaveUp(nameOf(seat, names));
}
std::string cardReceivedBanner(int receiver, SeatNames names) {
  return receiver == 0 ? strings().bannerGiftToYou()
                       : strings().bannerGiftTo(nameOf(receiver, names));
}
std::string marriageBanner(int seat, SeatNames names, Suit suit, int64_t points) {
  return seat == 0 ? strings().bannerYouMarriage(suitName(suit), asInt(points))
                   : strings().bannerMarriage(nameOf(seat, names), suitName(suit), asInt(points));
}
std::string fourAcesBanner(int seat, SeatNames names) {
  return seat == 0 ? strings().bannerYouFourAces() : strings().bannerFourAces(nameOf(seat, names));
}
std::string redealBanner() { return strings().bannerRedeal(); }
std::string goldenDealBanner() { return strings().bannerGoldenDeal(); }
std::string giveAwayBanner(int remaining) { return strings().bannerGiveAway(remaining); }

std::string bidBubble(int64_t bid) { return std::to_string(bid); }
std::string passBubble() { return strings().bidPassed(); }
std::string contractBubble(int64_t contract, bool hidden) {
  return hidden ? strings().bubbleContractDark(asInt(contract))
                : strings().bubbleContract(asInt(contract));
}

}  // namespace vellisar
