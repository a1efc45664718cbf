#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/card_belief.h"
#include "game/trick.h"

namespace vellisar {

// Bids, contracts and scores: rule values are 64-bit, so everything summed from them is too.
using Points = int64_t;

// A hand as the requests carry it. Computer players cache per-deal results by the identity of this
// list, so it is shared, never copied into a new list for the same question, and a cache that
// holds the pointer keeps the list alive: a later deal's list can never reuse its address.
using SharedCards = std::shared_ptr<const std::vector<Card>>;

inline SharedCards shareCards(std::vector<Card> cards) {
  return std::make_shared<const std::vector<Card>>(std::move(cards));
}

// The answer to a bid question. A pass carries the value 0 wherever the system makes one.
struct AuctionCall {
  Points value = 0;
  bool pass = false;

  static AuctionCall bid(Points value) { return {value, false}; }
  static AuctionCall passCall() { return {0, true}; }
  // "bid 115" or "pass"
  std::string toString() const;
  bool operator==(const AuctionCall&) const = default;
};

// One card the declarer passes to an opponent.
struct CardGift {
  Card card;
  int toSeat = 0;

  bool operator==(const CardGift&) const = default;
};

// The records below carry everything a seat may use to decide. Lists marked as copies are taken
// at the moment of asking; later changes of the deal do not show in them.

struct BidRequest {
  int seat = 0;
  SharedCards hand;  // the controller's own list: one object for every call of the deal
  Points currentHigh = 0;
  Agreements rules;
  bool mustOpen = false;
  std::array<Points, 3> runningScores{};  // copy
  std::array<bool, 3> onBarrel{};         // copy
  bool goldenDeal = false;
};

// Serves both the give-up question and the card gifts of the same deal: the very same record,
// so both questions see the same hand object.
struct DistributionRequest {
  SharedCards hand;  // the declarer's ten cards
  int seat = 0;
  std::array<int, 2> opponents{};  // ascending
  Points contract = 0;
  Agreements rules;
  std::array<bool, 3> onBarrel{};
  bool goldenDeal = false;
  std::array<Points, 3> runningScores{};
  std::array<int, 3> distributionCounts{};
};

inline constexpr Points kHiddenGameContract = 120;

struct HiddenGameRequest {
  int seat = 0;
  SharedCards hand;  // seven cards; the widow is still unseen
  Points contract = 0;
  Points hiddenContract = kHiddenGameContract;
  bool onBarrel = false;
  Agreements rules;
  std::array<Points, 3> runningScores{};
};

struct UnhideRequest {
  int seat = 0;
  SharedCards hand;  // seven cards, widow not yet added
  std::vector<Card> widow;
  Points hiddenContract = kHiddenGameContract;
  Points auctionContract = 0;
  bool reopensAuction = false;
  Agreements rules;
  std::array<Points, 3> runningScores{};
};

struct RaiseRequest {
  SharedCards hand;  // eight cards after the gifts
  Points contract = 0;
  Agreements rules;
  std::optional<Points> minimum;  // the barrel floor the contract is raised to anyway
};

struct PlayContext {
  int seat = 0;
  SharedCards hand;
  Trick trick;  // its trump is the trump in force
  Agreements rules;
  std::array<Points, 3> runningScores{};
  std::array<bool, 3> onBarrel{};
  bool goldenDeal = false;
  bool hiddenGame = false;
  std::array<Points, 3> bids{};
  std::array<Points, 3> declaredMarriages{};  // undoubled, without the four-aces bonus
  std::vector<Card> legalCards;               // in hand order; the answer is checked against it
  std::vector<Suit> declarableMarriages;      // in suit order; empty unless leading may declare
  std::array<Points, 3> trickPoints{};
  std::array<Points, 3> marriagePoints{};  // as scored
  Points contract = 0;
  int declarerSeat = 0;
  std::array<int, 4> unseenPool{};  // the belief's pool masks when asked
  // The seat's own live knowledge, updated as the deal goes on; read it, do not keep it.
  std::shared_ptr<const CardBelief> belief;
  std::optional<int> trumpDeclarerSeat;
};

struct ClaimRequest {
  int tricksLeft = 0;  // the coming trick included; always 2 or more
};

}  // namespace vellisar
