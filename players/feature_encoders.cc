/*
 * Turns a hand, a trick-play situation or a rollout state into a flat row of floats, written in a
 * fixed order through a FeatureWriter. Everything is seen from one seat: that seat comes first and
 * the others follow in turn order, modulo 3. Each featureCount() encodes a blank state once and
 * reads the writer's position, so the number of values written must not depend on the state.
 * Adding, removing or moving a write changes the layout that a net's inputs are matched to.
 */
#include "players/feature_encoders.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace vellisar {
namespace {

// Bits 2 and 3 of a suit mask. A marriage needs both: 0b001101 & 0b001100 keeps both bits,
// 0b000101 keeps only one.
constexpr int kKingAndQueen = (1 << 2) | (1 << 3);

// Distance from seat s to x in turn order, 0 for s itself. The + 3 keeps the left side of % from
// going negative: x = 0, s = 2 gives 1.
int relativeSeat(int x, int s) { return (x + 3 - s) % 3; }

std::optional<int> relativeSeat(std::optional<int> x, int s) {
  if (!x) return std::nullopt;
  return relativeSeat(*x, s);
}

std::optional<int> suitOf(std::optional<Suit> suit) {
  if (!suit) return std::nullopt;
  return suitIndex(*suit);
}

// Clamps while still in Points, so the cast to int only meets values from lo to hi.
int clampInt(Points v, int lo, int hi) { return static_cast<int>(std::clamp<Points>(v, lo, hi)); }

// The block both trick-play layouts share, from the side of seat s: points, need and contract.
void writeScore(FeatureWriter& w, int s, int declarer, Points contract,
                const std::array<Points, 3>& trickPoints,
                const std::array<Points, 3>& marriagePoints) {
  for (int i = 0; i < 3; ++i) {
    const int seat = (s + i) % 3;
    w.writeScaled(static_cast<double>(trickPoints[seat]) / 120);
    w.writeScaled(static_cast<double>(marriagePoints[seat]) / 240);
  }
  // What the declarer still lacks, never below 0 once the contract is passed: 100 with 60 from
  // tricks and 20 from marriages leaves 20. The declarer is used as an index and must be 0 to 2.
  const Points need =
      std::clamp<Points>(contract - trickPoints[declarer] - marriagePoints[declarer], 0, 400);
  const Points left = 120 - (trickPoints[0] + trickPoints[1] + trickPoints[2]);
  w.writeScaled(static_cast<double>(need) / 120);
  w.writeScaled(static_cast<double>(left) / 120);
  w.writeFlag(need == 0);
  // Set when the trick points not yet taken cannot cover the need: with 90 taken, 30 are left, so
  // a need of 40 sets it. Marriages still to come are not counted.
  w.writeFlag(left < need);
  w.writeScaled(static_cast<double>(contract) / 300);
}

// The scratch buffer has to hold the whole encoding, so its size at each call below must grow if
// the layout outgrows it. The encoder comes as a plain function pointer, hence lambdas without
// captures.
std::size_t countOf(std::size_t scratchSize, void (*encodeBlank)(FeatureWriter&)) {
  std::vector<float> scratch(scratchSize);
  FeatureWriter w(scratch);
  encodeBlank(w);
  return w.position();
}

}  // namespace

void HandEncoder::encode(FeatureWriter& w, const HandFeatures& p) {
  const int n = p.seat;
  w.writeCards(p.hand);
  SuitMasks masks{};
  // One bit per rank in each suit's mask, so the ace, ten, marriage and void tests below are
  // simple bit tests.
  for (Card c : p.hand) masks[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
  int marriageSum = 0;
  int marriageBest = 0;
  int points = 0;
  int aces = 0;
  int tens = 0;
  for (Card c : p.hand) {
    points += c.points();
    aces += c.rank == Rank::ace;
    tens += c.rank == Rank::ten;
  }
  for (int s = 0; s < 4; ++s) {
    int count = 0;
    for (Card c : p.hand) count += suitIndex(c.suit) == s;
    const bool marriage = (masks[s] & kKingAndQueen) == kKingAndQueen;
    w.writeScaled(count / 6.0);
    w.writeFlag(masks[s] & (1 << rankOrder(Rank::ace)));
    w.writeFlag(masks[s] & (1 << rankOrder(Rank::ten)));
    w.writeFlag(marriage);
    w.writeFlag(masks[s] == 0);
    if (marriage) {
      marriageSum += marriageValue(kSuits[s]);
      marriageBest = std::max(marriageBest, marriageValue(kSuits[s]));
    }
  }
  w.writeScaled(marriageSum / 280.0);
  w.writeScaled(marriageBest / 100.0);
  w.writeScaled(points / 120.0);
  w.writeScaled(aces / 4.0);
  w.writeScaled(tens / 4.0);
  w.writeFlag(aces == 4);
  w.writeOneHot(suitOf(p.marriageSuit), 4);
  w.writeFlag(!p.marriageSuit);
  // Hands of ten or more cards share the last of the 11 slots.
  w.writeOneHot(std::min<int>(static_cast<int>(p.hand.size()), 10), 11);
  w.writeScaled(static_cast<double>(p.contract) / 300);
  w.writeScaled(static_cast<double>(p.currentHigh) / 300);
  w.writeFlag(p.currentHigh == 0);
  w.writeFlag(p.declarerSeat == n);
  for (int i = 0; i < 3; ++i) {
    const int seat = (n + i) % 3;
    w.writeScaled(static_cast<double>(p.runningScores[seat]) / 1000);
    w.writeFlag(p.onBarrel[seat]);
  }
  w.writeFlag(p.goldenDeal);
  w.writeFlag(p.hiddenGame);
  w.writeAgreements(p.rules);
}

std::size_t HandEncoder::featureCount() {
  // Measured on the first call and kept for later ones.
  static const std::size_t count = countOf(256, [](FeatureWriter& w) {
    HandFeatures blank;
    blank.contract = 100;
    encode(w, blank);
  });
  return count;
}

void PlayEncoder::encode(FeatureWriter& w, const PlayContext& c) {
  // Stands in when the context has no belief. It is static because belief below is a reference and
  // needs an object to bind to.
  static const CardBelief kNothingKnown;
  const int s = c.seat;
  const int s1 = (s + 1) % 3;
  const int s2 = (s + 2) % 3;
  const CardBelief& belief = c.belief ? *c.belief : kNothingKnown;
  const std::span<const Card> hand =
      c.hand ? std::span<const Card>(*c.hand) : std::span<const Card>();

  w.writeCards(hand);
  w.writeSuitMasks(belief.held[s1]);
  w.writeSuitMasks(belief.held[s2]);
  w.writeSuitMasks(belief.pool);
  SuitMasks played{};
  // A card counts as played when it is in no seat's held mask, the viewer's own included, and not
  // in the pool.
  for (int suit = 0; suit < 4; ++suit) {
    played[suit] = kFullSuitMask & ~(belief.held[0][suit] | belief.held[1][suit] |
                                     belief.held[2][suit] | belief.pool[suit]);
  }
  w.writeSuitMasks(played);
  std::optional<Card> onTrick[3];
  for (const TrickPlay& p : c.trick.plays) {
    // Plays with a seat outside 0 to 2 are left out, as the seat indexes a three-element array.
    if (p.seat >= 0 && p.seat < 3) onTrick[p.seat] = p.card;
  }
  w.writeCard(onTrick[s1]);
  w.writeCard(onTrick[s2]);
  w.writeOneHot(suitOf(c.trick.leadSuit()), 4);
  w.writeOneHot(std::min<int>(static_cast<int>(c.trick.plays.size()), 2), 3);
  w.writeFlag(c.trick.leader == s);
  w.writeOneHot(suitOf(c.trick.trump), 4);
  w.writeFlag(!c.trick.trump);
  w.writeOneHot(relativeSeat(c.trumpDeclarerSeat, s), 3);
  w.writeCards(c.legalCards);
  // Flags follow the order of kSuits, whatever order the declarable marriages are listed in.
  for (Suit suit : kSuits) {
    w.writeFlag(std::find(c.declarableMarriages.begin(), c.declarableMarriages.end(), suit) !=
                c.declarableMarriages.end());
  }
  w.writeOneHot(relativeSeat(c.declarerSeat, s), 3);
  w.writeFlag(c.declarerSeat == s);
  writeScore(w, s, c.declarerSeat, c.contract, c.trickPoints, c.marriagePoints);
  const int handSize = static_cast<int>(hand.size());
  w.writeOneHot(clampInt(handSize, 0, 8), 9);
  // Counterpart of the hand size: 8 cards give 0, 3 cards give 5. The upper clamp puts an empty
  // hand in slot 7 together with a hand of one card.
  w.writeOneHot(clampInt(8 - handSize, 0, 7), 8);
  for (int i = 0; i < 3; ++i) {
    const int seat = (s + i) % 3;
    w.writeScaled(static_cast<double>(c.runningScores[seat]) / 1000);
    w.writeFlag(c.onBarrel[seat]);
  }
  w.writeFlag(c.goldenDeal);
  w.writeFlag(c.hiddenGame);
  w.writeAgreements(c.rules);
}

std::size_t PlayEncoder::featureCount() {
  static const std::size_t count = countOf(1024, [](FeatureWriter& w) {
    PlayContext blank;
    blank.contract = 100;
    blank.hand = shareCards({});
    blank.belief = std::make_shared<CardBelief>();
    encode(w, blank);
  });
  return count;
}

void WorldEncoder::encode(FeatureWriter& w, int s, const RolloutState& p) {
  const int s1 = (s + 1) % 3;
  const int s2 = (s + 2) % 3;
  w.writeSuitMasks(p.hands[s]);
  w.writeSuitMasks(p.hands[s1]);
  w.writeSuitMasks(p.hands[s2]);
  // Collects the cards still in hands or on the current trick first; the complement taken further
  // down leaves those that are gone.
  SuitMasks gone{};
  for (int suit = 0; suit < 4; ++suit) {
    gone[suit] = p.hands[0][suit] | p.hands[1][suit] | p.hands[2][suit];
  }
  int onTrick = 0;
  for (int card : p.trickCards) {
    if (card == kNone) continue;
    // A card code is suit x 6 + rank: code 14 is suit 2, bit 2.
    gone[card / 6] |= 1 << (card % 6);
    ++onTrick;
  }
  for (int& mask : gone) mask = kFullSuitMask & ~mask;
  w.writeSuitMasks(gone);
  const auto card = [](int code) {
    return code == kNone ? std::nullopt : std::optional<Card>(Card::fromCode(code));
  };
  w.writeCard(card(p.trickCards[s1]));
  w.writeCard(card(p.trickCards[s2]));
  // The leader's own card sets the suit to follow; kNone here means that nothing has been led yet.
  const int lead = p.trickCards[p.leader];
  w.writeOneHot(lead == kNone ? std::nullopt : std::optional<int>(lead / 6), 4);
  w.writeOneHot(std::min(onTrick, 2), 3);
  w.writeFlag(p.leader == s);
  w.writeOneHot(p.trump == kNone ? std::nullopt : std::optional<int>(p.trump), 4);
  w.writeFlag(p.trump == kNone);
  w.writeOneHot(p.trumpDeclarer == kNone ? std::nullopt
                                         : std::optional<int>(relativeSeat(p.trumpDeclarer, s)),
                3);
  w.writeOneHot(relativeSeat(p.declarer, s), 3);
  w.writeFlag(p.declarer == s);
  // writeScore() takes std::array, so the per-seat points are copied over in absolute seat order;
  // it does the rotation to s itself.
  const std::array<Points, 3> trickPoints{p.trickPoints[0], p.trickPoints[1], p.trickPoints[2]};
  const std::array<Points, 3> marriagePoints{p.marriagePoints[0], p.marriagePoints[1],
                                             p.marriagePoints[2]};
  writeScore(w, s, p.declarer, p.contract, trickPoints, marriagePoints);
  int handSize = 0;
  // Hands are masks here, so the size is the sum of set bits over the suits. std::popcount accepts
  // unsigned types only, hence the cast.
  for (int mask : p.hands[s]) handSize += std::popcount(static_cast<unsigned>(mask));
  w.writeOneHot(std::min(handSize, 8), 9);
  w.writeOneHot(std::clamp(p.tricksDone, 0, 7), 8);
  // Set from the first move under the rule, otherwise once one trick is done. The rule itself
  // follows as its own flag.
  w.writeFlag(p.rules.trumpsFromFirstMoveEnabled || p.tricksDone >= 1);
  w.writeFlag(p.rules.trumpsFromFirstMoveEnabled);
  w.writeFlag(p.rules.forbidLeadingBorrowedTrump);
  w.writeFlag(p.rules.mustTrumpWhenVoid);
  w.writeFlag(p.rules.fourAcesLeadBonus);
}

std::size_t WorldEncoder::featureCount() {
  static const std::size_t count = countOf(512, [](FeatureWriter& w) {
    RolloutState blank;
    blank.contract = 100;
    encode(w, 0, blank);
  });
  return count;
}

}  // namespace vellisar
