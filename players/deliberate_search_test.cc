#include "players/deliberate_search.h"

#include <gtest/gtest.h>

#include "players/play_test_support.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::playQuestion;

// Everything but the listed cards has been played.
std::vector<Card> allBut(const char* remaining) {
  std::vector<Card> gone;
  const std::vector<Card> keep = cards(remaining);
  for (Card c : newDeck())
    if (std::ranges::find(keep, c) == keep.end()) gone.push_back(c);
  return gone;
}

SolverCard solverCard(const char* text) {
  const Card c = card(text);
  return {rankOrder(c.rank), suitIndex(c.suit)};
}

TEST(DeliberateSearchTest, CashesTheAceBeforeItCanBeDiscarded) {
  // Two tricks left, no trump. Leading the nine of hearts first lets a heart lead strip the ace.
  PlayContext q =
      playQuestion(0, cards("AS 9H"), Trick{0, {}, {}}, {2, 2, 2}, allBut("AS 9H 10S KS AH 10H"));
  q.contract = 120;
  q.trickPoints = {100, 10, 10};
  DeliberateSearch search = DeliberateSearch::forContext(q, 0);
  EXPECT_EQ(search.bestCard(q), solverCard("AS"));
  EXPECT_EQ(search.worldsSearched(), 6);  // 4 choose 2
  const int as = suitIndex(Suit::spades) + 4 * rankOrder(Rank::ace);
  const int nh = suitIndex(Suit::hearts) + 4 * rankOrder(Rank::nine);
  EXPECT_TRUE(search.rootTried()[as]);
  EXPECT_GT(search.rootTotals()[as], search.rootTotals()[nh]);
}

TEST(DeliberateSearchTest, EqualTotalsKeepTheFirstCardInSuitThenRankOrder) {
  // Two nines of suits nobody else holds: either lead takes both tricks alike.
  PlayContext q =
      playQuestion(0, cards("9D 9C"), Trick{0, {}, {}}, {2, 2, 2}, allBut("9D 9C AS 10S AH 10H"));
  q.contract = 100;
  DeliberateSearch search = DeliberateSearch::forContext(q, 1);
  EXPECT_EQ(search.bestCard(q), solverCard("9C"));
  const int nc = suitIndex(Suit::clubs);
  const int nd = suitIndex(Suit::diamonds);
  EXPECT_EQ(search.rootTotals()[nc], search.rootTotals()[nd]);
}

TEST(DeliberateSearchTest, FollowsSuitAndScoresTheMarriageItLeads) {
  // Seat 1 follows a spade lead; it holds the last spade but one and the heart marriage. Taking
  // the trick with the king of spades lets it lead the marriage next.
  Trick trick{0, {}, {}};
  trick.addPlay(0, card("QS"));
  PlayContext q = playQuestion(1, cards("KS 9S KH QH"), trick, {3, 4, 4},
                               allBut("QS KS 9S KH QH AC 10C JC 9C AD 10D JD"));
  q.declarerSeat = 1;
  // Without the 100 of the marriage the card points left cannot reach 130; with it, any line
  // after the king does.
  q.contract = 130;
  q.trickPoints = {0, 20, 0};
  DeliberateSearch search = DeliberateSearch::forContext(q, 0);
  const SolverCard best = search.bestCard(q);
  EXPECT_EQ(best, solverCard("KS"));
  EXPECT_EQ(search.worldsSearched(), 35);  // 7 choose 4
  EXPECT_GE(search.rootTotals()[best.suit + 4 * best.rank], 35 * 4000);
  // Only spades were tried: the rest may not be played.
  for (const char* other : {"KH", "QH"}) {
    const SolverCard c = solverCard(other);
    EXPECT_FALSE(search.rootTried()[c.suit + 4 * c.rank]) << other;
  }
}

TEST(DeliberateSearchTest, LeafScoreByPlayStyle) {
  Agreements rules;
  // Declarer seat 0, contract 100.
  const DeliberateSearch::Totals made{100, 10, 10};
  const DeliberateSearch::Totals failed{90, 15, 15};
  struct Case {
    int seat;
    int style;
    const DeliberateSearch::Totals& points;
    int scored;  // scored for the deciding seat itself
  };
  const Case cases[] = {
      {0, 0, made, 4100},
      {0, 1, failed, 90},
      {0, 2, made, 4 * (1000 - 20) + 100},
      {1, 0, failed, 15},
      {1, 1, made, 10},
      {1, 1, failed, 4015},
      {1, 2, failed, 4 * (1000 - 15) + 15},
  };
  for (const Case& c : cases) {
    DeliberateSearch s(c.seat, 0, 100, c.style, rules);
    EXPECT_EQ(s.leafScore(c.points, c.seat), c.scored) << c.seat << " " << c.style;
  }
  DeliberateSearch s(1, 0, 100, 0, rules);
  // Other seats: the declarer by its lead over both defenders, a defender by the contract's fall.
  EXPECT_EQ(s.leafScore(made, 0), 4 * (1000 - 20) + 100);
  EXPECT_EQ(s.leafScore(failed, 2), 1000 + 15);
  // Rounding the declarer's own game: 98 counts as 100.
  rules.roundDeclarerOwnGame = true;
  DeliberateSearch rounded(0, 0, 100, 0, rules);
  EXPECT_EQ(rounded.leafScore({98, 0, 0}, 0), 4098);
  EXPECT_EQ(rounded.leafScore({97, 0, 0}, 0), 97);
}

}  // namespace
}  // namespace vellisar
