/*
 * Checks the claim solver three ways: on small hands whose value can be worked out by eye, on its
 * node budget, and against an independent search. The fixtures go through `claim`, which builds a
 * new solver for seat 0 each time. The random test builds its own solver for the strongest seat
 * and holds both the claimed value and the chosen lead against `BruteForce`. In both searches a
 * failed claim differs from a proved claim worth nothing: the solver gives none against 0, the
 * brute force -1 against 0.
 */
#include "game/play_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

// Each call gets its own solver, so neither the spent budget nor the memos of one expectation
// reach the next.
std::optional<int> claim(const SeatHands& hands, bool mayDeclare = true,
                         std::optional<Suit> trump = std::nullopt,
                         std::optional<int> declarer = std::nullopt,
                         const Agreements& rules = kClassicAgreements, bool golden = false) {
  PlayRules solver(0, golden, rules);
  return solver.claimValue(hands, mayDeclare, trump, declarer);
}

TEST(ClaimSolverTest, Fixtures) {
  // With no trump each ace takes its trick, and no marriage is held, so the claim is proved with a
  // total of 0.
  EXPECT_EQ(claim({cards("AS AH"), cards("KS 9H"), cards("QS JH")}), 0);
  // The hearts lead loses in either order.
  EXPECT_EQ(claim({cards("AS 9H"), cards("KS KH"), cards("QS JH")}), std::nullopt);
  // A void follower holding a trump may play it, whether or not it must.
  for (bool mustTrump : {true, false}) {
    const Agreements rules = kClassicAgreements.copyWith({.mustTrumpWhenVoid = mustTrump});
    // Seat 1 has no spade but holds the 9 of trumps, so it can ruff the ace of spades whether that
    // is led first or second.
    EXPECT_EQ(claim({cards("AS AD"), cards("9H JD"), cards("QS QD")}, true, Suit::hearts, 2, rules),
              std::nullopt)
        << mustTrump;
  }
  // A claimer without cards proves nothing while the others still hold some.
  EXPECT_EQ(claim({std::vector<Card>{}, cards("9H"), cards("9S")}), std::nullopt);
}

TEST(ClaimSolverTest, MarriagesInsideTheProof) {
  const SeatHands hands{cards("AS KH QH"), cards("9S JD 9D"), cards("JS 9C JC")};
  // Neither opponent holds a heart, so king and queen both win and the hearts marriage adds 100;
  // the golden deal below doubles it to 200.
  EXPECT_EQ(claim(hands), 100);
  EXPECT_EQ(claim(hands, true, std::nullopt, std::nullopt, kClassicAgreements, true), 200);
  // Not with the first lead, but with a later one.
  EXPECT_EQ(claim(hands, false), 100);
  // With two cards, the first lead must break the pair. Declaring is barred just then, so the
  // tricks are still won but the bonus is lost.
  EXPECT_EQ(claim({cards("KH QH"), cards("9S JD"), cards("JS 9C")}, false), 0);
  EXPECT_EQ(claim({cards("KH QH"), cards("9S JD"), cards("JS 9C")}, true), 100);
  // The declared suit replaces the trump for the rest of the line: with diamonds still trump,
  // seat 2 would ruff the ace of spades.
  EXPECT_EQ(
      claim({cards("KH QH AS"), cards("9S JD 9D"), cards("JC 9C QD")}, true, Suit::diamonds, 1),
      100);
}

TEST(ClaimSolverTest, BestPlayTakesTheFirstOfEqualLeads) {
  PlayRules solver(0, false, kClassicAgreements);
  EXPECT_EQ(solver.bestPlay({cards("AS AH"), cards("KS 9H"), cards("QS JH")}, true, std::nullopt,
                            std::nullopt),
            (CardPlay{card("AS"), std::nullopt}));
  EXPECT_EQ(solver.bestPlay({cards("AH AS"), cards("KS 9H"), cards("QS JH")}, true, std::nullopt,
                            std::nullopt),
            (CardPlay{card("AH"), std::nullopt}));
  // Leading the ace first keeps the marriage for later at the same value.
  EXPECT_EQ(solver.bestPlay({cards("AS KH QH"), cards("9S JD 9D"), cards("JS 9C JC")}, true,
                            std::nullopt, std::nullopt),
            (CardPlay{card("AS"), std::nullopt}));
  // The plain king also keeps the claim but breaks the pair for a value of 0, so the king with its
  // marriage, worth 100, is the first lead of the best value.
  EXPECT_EQ(solver.bestPlay({cards("KH QH AS"), cards("9S JD 9D"), cards("JS 9C JC")}, true,
                            std::nullopt, std::nullopt),
            (CardPlay{card("KH"), Suit::hearts}));
  EXPECT_EQ(solver.bestPlay({cards("AS 9H"), cards("KS KH"), cards("QS JH")}, true, std::nullopt,
                            std::nullopt),
            std::nullopt);
}

TEST(ClaimSolverTest, ASearchBeyondTheBudgetProvesNothing) {
  // Every lead wins, but valuing every line needs far more than 3000 positions.
  const SeatHands hands{cards("AS 10S AC 10C AD 10D AH 10H"), cards("KS JS KC JC KD JD KH JH"),
                        cards("QS 9S QC 9C QD 9D QH 9H")};
  PlayRules solver(0, false, kClassicAgreements);
  EXPECT_EQ(solver.claimValue(hands, true, std::nullopt, std::nullopt), std::nullopt);
  // Tells a search cut short from a claim that was refuted, since both return none.
  EXPECT_TRUE(solver.budgetExceeded());
  // The budget is shared: the same solver cannot pick a lead afterwards either.
  EXPECT_EQ(solver.bestPlay(hands, true, std::nullopt, std::nullopt), std::nullopt);
  // A new solver starts with a fresh budget.
  PlayRules fresh(0, false, kClassicAgreements);
  const SeatHands small{cards("AS 10S AC"), cards("KS JS KC"), cards("QS 9S QC")};
  EXPECT_EQ(fresh.claimValue(small, true, std::nullopt, std::nullopt), 0);
  EXPECT_FALSE(fresh.budgetExceeded());
}

// A plain minimax over every legal card, without memos or reductions: the value of the claim or
// -1, and the value of each lead.
struct BruteForce {
  const Agreements& rules;
  int seat;
  bool golden;

  // The worst outcome of one lead over all pairs of legal replies, or -1 if some pair takes the
  // trick. The lead must be in the claimer's hand, since the result of the find is erased
  // unchecked.
  int leadValue(SeatHands& hands, std::optional<Suit> trump, std::optional<int> declarer, Card lead,
                std::optional<Suit> marriage, int bonus) {
    // The marriage changes the trump before the trick is built, so the replies to this very lead
    // already obey the new suit.
    if (marriage) {
      trump = marriage;
      declarer = seat;
    }
    const int f1 = (seat + 1) % 3, f2 = (seat + 2) % 3;
    auto& own = hands[seat];
    own.erase(std::ranges::find(own, lead));
    // Starts above any reachable bonus total, so the first surviving line replaces it.
    int worst = 1 << 30;
    Trick t{seat, trump, {{seat, lead}}};
    for (Card r1 : followCards(hands[f1], t, rules)) {
      Trick t2 = t;
      t2.addPlay(f1, r1);
      for (Card r2 : followCards(hands[f2], t2, rules)) {
        Trick t3 = t2;
        t3.addPlay(f2, r2);
        int v = -1;
        if (t3.winningPlay()->seat == seat) {
          SeatHands next = hands;
          std::erase(next[f1], r1);
          std::erase(next[f2], r2);
          // `next` is copied after the lead left the claimer's hand, so all three hands are one
          // card shorter. Having won a trick, the claimer may declare from here on.
          v = value(next, trump, declarer, true);
        }
        // One losing reply refutes the lead, so the remaining replies need no look.
        if (v == -1) {
          worst = -1;
          break;
        }
        worst = std::min(worst, v);
      }
      if (worst == -1) break;
    }
    // Puts the card back for the caller, though at the end of the hand rather than in its old
    // place.
    own.push_back(lead);
    // The bonus is kept off the -1, or a lost lead with a marriage of 100 would come out as 99 and
    // pass for a proved one.
    return worst == -1 ? -1 : worst + bonus;
  }

  int value(SeatHands hands, std::optional<Suit> trump, std::optional<int> declarer,
            bool mayDeclare) {
    // Every trick has been taken, and bonuses are added on the way back up through `leadValue`.
    if (hands[seat].empty()) return 0;
    int best = -1;
    PlayRules options(seat, golden, rules);  // only for its option list, checked elsewhere
    for (const auto& o : options.options(hands, trump, declarer, mayDeclare)) {
      SeatHands work = hands;
      best = std::max(best, leadValue(work, trump, declarer, o.cardPlay.card,
                                      o.cardPlay.declareMarriage, o.bonus));
    }
    return best;
  }
};

TEST(ClaimSolverTest, AgreesWithBruteForceOnRandomEndgames) {
  std::mt19937 rng(20261216);
  const Agreements rulesSets[] = {
      kClassicAgreements,
      kClassicAgreements.copyWith({.fourAcesLeadBonus = true, .mustTrumpWhenVoid = false}),
      kClassicAgreements.copyWith({.forbidLeadingBorrowedTrump = true}),
  };
  int proved = 0;
  int declaring = 0;
  for (int round = 0; round < 600; ++round) {
    auto deck = newDeck();
    std::ranges::shuffle(deck, rng);
    // Gives hands of two, three or four cards. The same remainder picks the rule set below, so
    // each hand size goes with one set.
    const int tricks = 2 + round % 3;
    SeatHands hands;
    for (int s = 0; s < 3; ++s)
      hands[s].assign(deck.begin() + s * tricks, deck.begin() + (s + 1) * tricks);
    // Give the strongest hand to the claimer so that proofs are common.
    int seat = 0;
    for (int s = 1; s < 3; ++s) {
      auto points = [](const std::vector<Card>& h) {
        int p = 0;
        // The extra 6 for a king or queen draws the choice towards seats likely to hold a
        // marriage.
        for (Card c : h) p += c.points() + (c.rank == Rank::king || c.rank == Rank::queen ? 6 : 0);
        return p;
      };
      if (points(hands[s]) > points(hands[seat])) seat = s;
    }
    std::optional<Suit> trump;
    std::optional<int> declarer;
    if (rng() % 2) {
      trump = kSuits[rng() % 4];
      declarer = static_cast<int>(rng() % 3);
    }
    const bool mayDeclare = rng() % 4 != 0;
    const bool golden = rng() % 3 == 0;
    const Agreements& rules = rulesSets[round % 3];

    PlayRules solver(seat, golden, rules);
    const auto value = solver.claimValue(hands, mayDeclare, trump, declarer);
    BruteForce brute{rules, seat, golden};
    const int expected = brute.value(hands, trump, declarer, mayDeclare);
    // Must come first: a spent budget also returns none and would pass for agreement with an
    // expected -1.
    ASSERT_FALSE(solver.budgetExceeded()) << round;
    if (expected == -1) {
      EXPECT_EQ(value, std::nullopt) << round;
      continue;
    }
    ASSERT_EQ(value, expected) << round;
    ++proved;
    if (expected > 0) ++declaring;
    const auto play = solver.bestPlay(hands, mayDeclare, trump, declarer);
    ASSERT_TRUE(play) << round;
    // The play carries no bonus, so it is looked up in the option list; -1 remains if the solver
    // chose something not listed.
    int bonus = -1;
    for (const auto& o : solver.options(hands, trump, declarer, mayDeclare)) {
      if (o.cardPlay == *play) bonus = o.bonus;
    }
    ASSERT_NE(bonus, -1) << round;
    SeatHands work = hands;
    // Several leads may tie, so the test asks whether the chosen one reaches the best value, not
    // which card it is.
    EXPECT_EQ(brute.leadValue(work, trump, declarer, play->card, play->declareMarriage, bonus),
              expected)
        << round;
  }
  // Keeps the comparison from passing on refuted claims alone.
  EXPECT_GT(proved, 50);
  EXPECT_GT(declaring, 5);
}

}  // namespace
}  // namespace vellisar
