/*
 * Pins the card codes, text forms, point tables and deal layout to literal values, so that
 * reordering a suit or rank shows up as a failure. Most tests start from newDeck, whose
 * position-equals-code order lets them compare cards by plain numbers. The failure cases check
 * that each entry point raises its own exception type.
 */
#include "game/card.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "base/errors.h"
#include "game/protocol_exception.h"

namespace vellisar {
namespace {

TEST(CardTest, CodesAndTextFormsOfAllTwentyFourCards) {
  const char* texts[] = {"9♠", "J♠", "Q♠", "K♠", "10♠", "A♠", "9♣", "J♣", "Q♣", "K♣", "10♣", "A♣",
                         "9♦", "J♦", "Q♦", "K♦", "10♦", "A♦", "9♥", "J♥", "Q♥", "K♥", "10♥", "A♥"};
  const auto deck = newDeck();
  // Stops the test here on a wrong size, because the loop indexes the deck up to 23.
  ASSERT_EQ(deck.size(), 24u);
  for (int code = 0; code < 24; ++code) {
    const Card c = Card::fromCode(code);
    EXPECT_EQ(c, deck[code]) << code;
    EXPECT_EQ(cardCode(c), code);
    EXPECT_EQ(c.toString(), texts[code]);
    EXPECT_EQ(cardFromIndex(code), c);
  }
  EXPECT_EQ(Card::fromCode(4), (Card{Suit::spades, Rank::ten}));
  EXPECT_EQ(Card::fromCode(17), (Card{Suit::diamonds, Rank::ace}));
  // Hearts is suit 3 and the queen rank 2, so 3 * 6 + 2 = 20.
  EXPECT_EQ(cardCode(Card{Suit::hearts, Rank::queen}), 20);
  EXPECT_EQ(cardCode(Card{Suit::clubs, Rank::ten}), 10);
}

TEST(CardTest, EqualityAndHashFollowSuitAndRank) {
  const auto deck = newDeck();
  std::unordered_set<Card> all(deck.begin(), deck.end());
  // A full count shows that no two of the cards compare equal.
  EXPECT_EQ(all.size(), 24u);
  const Card a{Suit::hearts, Rank::ace};
  EXPECT_EQ(a, (Card{Suit::hearts, Rank::ace}));
  EXPECT_EQ(std::hash<Card>{}(a), std::hash<Card>{}(Card{Suit::hearts, Rank::ace}));
  EXPECT_NE(a, (Card{Suit::diamonds, Rank::ace}));
  EXPECT_NE(a, (Card{Suit::hearts, Rank::ten}));
}

TEST(CardTest, SuitAndRankTablesAndTextForms) {
  EXPECT_EQ(toString(Suit::hearts), "Suit.hearts");
  EXPECT_EQ(toString(Rank::ace), "Rank.ace");
  EXPECT_EQ(suitSymbol(Suit::spades), "♠");
  EXPECT_EQ(suitSymbol(Suit::diamonds), "♦");
  int points = 0;
  for (Card c : newDeck()) points += c.points();
  // Each suit is worth 0 + 2 + 3 + 4 + 10 + 11 = 30, and there are four.
  EXPECT_EQ(points, 120);
  int marriages = 0;
  for (Suit s : kSuits) marriages += marriageValue(s);
  EXPECT_EQ(marriages, 280);
  EXPECT_EQ(marriageValue(Suit::clubs), 60);
  // The ten ranks between the king and the ace.
  EXPECT_LT(rankOrder(Rank::king), rankOrder(Rank::ten));
  EXPECT_LT(rankOrder(Rank::ten), rankOrder(Rank::ace));
}

TEST(CardTest, OutOfRangeCodesNeverIndexPastTheTables) {
  // The last value has all its low 32 bits clear, so a cast to int before the check would turn it
  // into the valid code 0.
  for (int64_t bad : {int64_t{-1}, int64_t{24}, int64_t{1} << 40}) {
    try {
      cardFromIndex(bad);
      // Reached only when nothing was thrown; an exception of another type escapes the catch and
      // fails the test too.
      ADD_FAILURE() << bad;
    } catch (const ProtocolException& e) {
      EXPECT_EQ(std::string(e.what()),
                "ProtocolException: card index out of range: " + std::to_string(bad));
    }
  }
  EXPECT_THROW(Card::fromCode(-1), StateError);
  EXPECT_THROW(Card::fromCode(24), StateError);
}

TEST(DealTest, HandsAreConsecutiveRunsAndTheWidowTheLastThree) {
  const Deal deal = Deal::fromDeck(newDeck());
  auto codes = [](const std::vector<Card>& cards) {
    std::vector<int> out;
    for (Card c : cards) out.push_back(c.code());
    return out;
  };
  // The deck is unshuffled, so these codes are also the deck positions each seat received.
  EXPECT_EQ(codes(deal.hands[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(codes(deal.hands[1]), (std::vector<int>{7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(codes(deal.hands[2]), (std::vector<int>{14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(codes(deal.widow), (std::vector<int>{21, 22, 23}));
  const auto deck = newDeck();
  // One card short, which would leave the widow with two cards if the size were not checked.
  const std::vector<Card> shortDeck(deck.begin(), deck.begin() + 23);
  EXPECT_THROW(Deal::fromDeck(shortDeck), StateError);
}

}  // namespace
}  // namespace vellisar
