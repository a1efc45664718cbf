/*
 * Checks the trick rules with small hands written as text, then the option list that PlayRules
 * builds on top of them. The table tests name their cases so that a failure shows which rule
 * broke. Later tests start from kClassicAgreements and switch one agreement at a time, so a
 * changed result points to that agreement. Expected card lists are compared as vectors, which
 * makes hand order part of what is tested.
 */
#include "game/trick.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "game/play_rules.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

TEST(TrickTest, WinnerIsHighestTrumpElseHighestOfLedSuit) {
  struct Case {
    const char* name;
    std::optional<Suit> trump;
    const char* cards;
    // Also the index of the winning card in the text, since seats 0 to 2 play in that order.
    int winner;
  };
  // The first two cases use the same cards: naming spades as trump is all it takes for the nine to
  // beat the ace of hearts.
  const Case cases[] = {
      {"higher heart wins without trump", std::nullopt, "JH AH 9S", 1},
      {"low trump beats the higher heart", Suit::spades, "JH AH 9S", 2},
      {"a third suit never wins", std::nullopt, "9H KC KS", 0},
      {"ten beats king", std::nullopt, "KD 10D QD", 1},
      {"trump lead: highest trump", Suit::clubs, "JC 9C AC", 2},
      {"off-suit ace loses", std::nullopt, "9S AH JS", 2},
      {"two trumps, the higher wins", Suit::diamonds, "AS 9D JD", 2},
  };
  for (const auto& c : cases) {
    Trick t{0, c.trump, {}};
    const auto played = cards(c.cards);
    for (int i = 0; i < 3; ++i) t.addPlay(i, played[i]);
    EXPECT_EQ(t.winningPlay()->seat, c.winner) << c.name;
  }
  // A trick with no plays has no winner and no led suit, reported as empty optionals rather than
  // errors.
  Trick empty{1, std::nullopt, {}};
  EXPECT_EQ(empty.winningPlay(), std::nullopt);
  EXPECT_EQ(empty.leadSuit(), std::nullopt);
  EXPECT_EQ(empty.points(), 0);
  Trick t{1, std::nullopt, {}};
  t.addPlay(1, card("AH"));
  t.addPlay(2, card("10S"));
  // The ace counts 11 and the ten 10.
  EXPECT_EQ(t.points(), 21);
  EXPECT_EQ(t.plays[0].toString(), "seat1:A♥");
  // beats is strict, so a card compared with itself loses both ways.
  EXPECT_FALSE(t.beats(card("AH"), card("AH")));
}

TEST(TrickTest, LegalFollows) {
  struct Case {
    const char* name;
    std::optional<Suit> trump;
    bool mustTrump;
    const char* hand;
    const char* led;  // empty: nothing led yet
    const char* legal;
  };
  const Case cases[] = {
      {"nothing led: everything", Suit::clubs, true, "9S AH JC", "", "9S AH JC"},
      {"follow suit, any rank", Suit::clubs, true, "9S AH JC QH", "KH", "AH QH"},
      {"void: must trump", Suit::clubs, true, "9S AD JC QC", "KH", "JC QC"},
      {"void, no trump held: anything", Suit::clubs, true, "9S AD", "KH", "9S AD"},
      {"void, trumping not required", Suit::clubs, false, "9S JC", "KH", "9S JC"},
      {"void, no trump in force", std::nullopt, true, "9S JC", "KH", "9S JC"},
  };
  const Agreements base;
  for (const auto& c : cases) {
    // The one agreement under test is set in each case, so its default does not matter here.
    const Agreements rules = base.copyWith({.mustTrumpWhenVoid = c.mustTrump});
    Trick t{0, c.trump, {}};
    // The number of plays so far serves as the seat, giving the lead to seat 0.
    for (Card led : cards(c.led)) t.addPlay(static_cast<int>(t.plays.size()), led);
    EXPECT_EQ(followCards(cards(c.hand), t, rules), cards(c.legal)) << c.name;
  }
}

TEST(TrickTest, LeadingABorrowedTrump) {
  const Agreements rules = kClassicAgreements.copyWith({.forbidLeadingBorrowedTrump = true});
  const auto hand = cards("AH 9S KH");
  // Seat 0 declared hearts, so seat 1 must lead its only other card.
  EXPECT_EQ(leadCards(hand, 1, Suit::hearts, 0, rules), cards("9S"));
  EXPECT_EQ(leadCards(hand, 0, Suit::hearts, 0, rules), hand);  // its own trump
  // With nothing but trumps in hand the ban gives way and both cards may be led.
  EXPECT_EQ(leadCards(cards("AH KH"), 1, Suit::hearts, 0, rules), cards("AH KH"));
  // The classic agreements do not carry the ban, so the same hand is free.
  EXPECT_EQ(leadCards(hand, 1, Suit::hearts, 0, kClassicAgreements), hand);
}

TEST(TrickTest, MarriageChecksAndScores) {
  const auto offered = std::vector<Suit>{Suit::hearts};
  EXPECT_NO_THROW(checkMarriage(1, true, offered, {card("KH"), Suit::hearts}));
  // Without a declaration a follower passes, though it was offered nothing.
  EXPECT_NO_THROW(checkMarriage(1, false, {}, {card("KH"), std::nullopt}));
  // Turns the outcome into text so that the exact wording can be compared; a call that does not
  // throw yields "no error" and fails the comparison.
  auto message = [](auto f) {
    try {
      f();
    } catch (const StateError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] {
              // Hearts are on offer, so it is the seat not leading that causes the refusal.
              checkMarriage(1, false, offered, {card("KH"), Suit::hearts});
            }),
            "seat 1 cannot declare a Suit.hearts marriage now");
  EXPECT_EQ(message([&] {
              // The seat leads and the card fits its suit, but spades were not offered.
              checkMarriage(2, true, offered, {card("KS"), Suit::spades});
            }),
            "seat 2 cannot declare a Suit.spades marriage now");
  EXPECT_EQ(message([&] {
              // Hearts are on offer and the seat leads, so the first check passes and the spade
              // card trips the second.
              checkMarriage(1, true, offered, {card("AS"), Suit::hearts});
            }),
            "marriage declaration must lead the marriage suit");

  // The queen of hearts comes first in the hand, yet spades come first in the result: suit order
  // decides.
  EXPECT_EQ(marriageSuitsInHand(cards("QH KS KH 9C QS")),
            (std::vector<Suit>{Suit::spades, Suit::hearts}));
  EXPECT_EQ(marriageScore(Suit::hearts, true, kClassicAgreements), 200);
  EXPECT_EQ(marriageScore(Suit::hearts, false, kClassicAgreements), 100);
  EXPECT_EQ(marriageScore(Suit::hearts, true,
                          kClassicAgreements.copyWith({.doubleMarriageInGolden = false})),
            100);
  // With no trick played yet, declaring has to wait unless the agreement at the end of this test
  // allows it.
  EXPECT_FALSE(mayDeclareMarriage(0, kClassicAgreements));
  EXPECT_TRUE(mayDeclareMarriage(1, kClassicAgreements));
  EXPECT_TRUE(
      mayDeclareMarriage(0, kClassicAgreements.copyWith({.trumpsFromFirstMoveEnabled = true})));
}

TEST(TrickTest, FourAcesBonusAndLowestCard) {
  const Agreements rules = kClassicAgreements.copyWith({.fourAcesLeadBonus = true});
  const auto aces = cards("AS AC AD AH 9S");
  EXPECT_TRUE(earnsFourAcesBonus(aces, card("AD"), true, 1, rules));
  EXPECT_FALSE(earnsFourAcesBonus(aces, card("9S"), true, 1, rules));
  EXPECT_FALSE(earnsFourAcesBonus(aces, card("AD"), false, 1, rules));
  EXPECT_FALSE(earnsFourAcesBonus(aces, card("AD"), true, 0, rules));  // first trick
  // The same lead with the ace of hearts missing: three aces earn nothing.
  EXPECT_FALSE(earnsFourAcesBonus(cards("AS AC AD 9S"), card("AD"), true, 1, rules));
  EXPECT_FALSE(earnsFourAcesBonus(aces, card("AD"), true, 1, kClassicAgreements));

  // The ten is worth more than either king, and the tie between the kings goes to spades.
  EXPECT_EQ(lowestCard(cards("10S KC KS")), card("KS"));
  EXPECT_EQ(lowestCard(cards("AH 9D JS")), card("9D"));
  // The jack's lower points win although diamonds and hearts differ in order; suit matters only
  // between equal points.
  EXPECT_EQ(lowestCard(cards("QH JD")), card("JD"));
}

TEST(PlayRulesTest, OptionsListDeclaringKingsAndQueensTwice) {
  PlayRules solver(0, false, kClassicAgreements);
  SeatHands hands{cards("KS 9H QS"), cards("AH"), cards("AC")};
  const auto options = solver.options(hands, std::nullopt, std::nullopt, true);
  // Each half of the spade pair appears plain and then with its declaration, worth 40. The nine
  // has no second entry.
  const std::vector<PlayOption> expected{{{card("KS"), std::nullopt}, 0},
                                         {{card("KS"), Suit::spades}, 40},
                                         {{card("9H"), std::nullopt}, 0},
                                         {{card("QS"), std::nullopt}, 0},
                                         {{card("QS"), Suit::spades}, 40}};
  EXPECT_EQ(options, expected);
  // With the last argument false no declaration is offered, leaving one option per card.
  EXPECT_EQ(solver.options(hands, std::nullopt, std::nullopt, false).size(), 3u);

  PlayRules golden(0, true, kClassicAgreements.copyWith({.fourAcesLeadBonus = true}));
  SeatHands aces{cards("AS AC AD AH QD KD"), {}, {}};
  const auto withAces = golden.options(aces, std::nullopt, std::nullopt, true);
  // Leading any of the four aces would earn the bonus; the first option shows it as 200 points.
  EXPECT_EQ(withAces[0], (PlayOption{{card("AS"), std::nullopt}, 200}));
  // Four aces fill places 0 to 3 and the plain queen place 4, so place 5 is the queen with its
  // marriage: 80, doubled in the golden deal.
  EXPECT_EQ(withAces[5], (PlayOption{{card("QD"), Suit::diamonds}, 160}));
}

}  // namespace
}  // namespace vellisar
