/*
 * Checks the wording, tags and bolt counts of the score log against the English strings, mostly
 * through tables of cases run in a loop. The fixture loads those strings before each test and
 * drops them afterwards; the outcome and tag functions receive them through s(). Many cases use
 * short lists or seats outside the lists, where a result must still come back.
 */
#include "table/score_log_texts.h"

#include <gtest/gtest.h>

#include "l10n/app_strings.h"

namespace vellisar {
namespace {

class ScoreLogTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppStrings::load(englishLocale()); }
  void TearDown() override { AppStrings::resetForTesting(); }
  const AppStrings& s() const { return AppStrings::current(); }
};

// Leaves the per-seat lists other than scoresAfter at their defaults, as the outcome text does not
// read them.
HandRecord deal(int declarer, int64_t contract, bool made, bool distributed) {
  HandRecord r;
  r.declarerSeat = declarer;
  r.contract = contract;
  r.madeContract = made;
  r.distributed = distributed;
  r.scoresAfter = {0, 0, 0};
  return r;
}

TEST_F(ScoreLogTextsTest, OutcomeByDeclarerAndResultWithBadSeatsShowingAnEmptyName) {
  const std::vector<std::string> names{"You", "Ann", "Bob"};
  struct Case {
    HandRecord record;
    std::vector<std::string> names;
    std::string text;
  };
  // The first two cases differ in madeContract alone and expect the same text, which pins down
  // that giving up decides before the made flag.
  const Case cases[] = {
      {deal(2, 120, true, true), names, "Bob gave up on 120"},
      {deal(2, 120, false, true), names, "Bob gave up on 120"},
      {deal(0, 120, true, true), names, "You gave up on 120"},
      {deal(1, 100, true, false), names, "Ann made 100"},
      {deal(0, 100, true, false), names, "You made 100"},
      {deal(1, 140, false, false), names, "Ann failed 140"},
      {deal(0, 140, false, false), names, "You failed 140"},
      // A corrupt record or a short list of names: the name is missing, nothing breaks.
      {deal(7, 100, true, false), names, " made 100"},
      {deal(-1, 100, false, false), names, " failed 100"},
      {deal(2, 120, false, true), {"You"}, " gave up on 120"},
      {deal(1, 100, true, false), {}, " made 100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scoreLogOutcomeText(s(), c.record, c.names), c.text)
        << "declarer " << c.record.declarerSeat << ", " << c.names.size() << " names";
  }
}

TEST_F(ScoreLogTextsTest, TagsTheBarrelStandingFirstThenTheEvent) {
  // The expected "1/3" and "2/3" come from the default-constructed Agreements, so changing those
  // defaults breaks these cases.
  Agreements rules;  // barrel at 880, three attempts
  Agreements unlimited = rules;
  unlimited.barrelAttempts = 0;
  struct Case {
    const char* name;
    std::vector<int64_t> scores;
    std::vector<ScoreEvent> events;
    std::vector<int64_t> attempts;
    Agreements rules;
    int seat;
    std::optional<std::string> tag;
  };
  using E = ScoreEvent;
  // Lists of unequal length show the fallbacks. With one attempts entry, seat 2 reads 0 attempts
  // and gets plain "barrel"; with one event entry, seat 2 reads no event, and as 500 is not the
  // threshold no tag follows.
  const Case cases[] = {
      {"standing with attempts", {0, 880, 0}, {}, {0, 1, 0}, rules, 1, "barrel 1/3"},
      {"standing, no attempts after", {0, 880, 0}, {}, {0, 0, 0}, rules, 1, "barrel"},
      {"standing, unlimited attempts", {0, 880, 0}, {}, {0, 1, 0}, unlimited, 1, "barrel"},
      {"mounted in this deal",
       {0, 880, 0},
       {E::none, E::mountedBarrel},
       {0, 3},
       rules,
       1,
       "barrel"},
      {"standing beats trap", {880}, {E::trap}, {2}, rules, 0, "barrel 2/3"},
      {"attempts list too short", {0, 0, 880}, {}, {1}, rules, 2, "barrel"},
      {"events list too short", {0, 0, 500}, {E::trap}, {}, rules, 2, std::nullopt},
      {"fell off", {300}, {E::fellOffBarrel}, {}, rules, 0, "off barrel"},
      {"zeroed", {0}, {E::barrelZeroed}, {}, rules, 0, "reset"},
      {"bolt penalty", {-120}, {E::boltPenalty}, {}, rules, 0, "penalty"},
      {"trap", {0}, {E::trap}, {}, rules, 0, "trap"},
      {"four nines", {120}, {E::fourNinesBonus}, {}, rules, 0, "4 nines"},
      {"nothing", {120}, {E::none}, {}, rules, 0, std::nullopt},
      // Scores shorter than the seat: no standing; the event still tags it.
      {"no score for the seat", {}, {E::trap}, {}, rules, 0, "trap"},
      {"seat out of range", {880}, {E::trap}, {1}, rules, 5, std::nullopt},
      {"negative seat", {880}, {E::trap}, {1}, rules, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    HandRecord r;
    r.scoresAfter = c.scores;
    r.scoreEvents = c.events;
    r.barrelAttemptsAfter = c.attempts;
    EXPECT_EQ(scoreLogTag(s(), r, c.seat, c.rules), c.tag) << c.name;
  }
}

TEST_F(ScoreLogTextsTest, BoltsCountPerSeatOfTheLastRowMissingEntriesFalse) {
  HandRecord a;
  a.scoresAfter = {0, 0};
  a.tookBolt = {true, false, true};
  HandRecord b;
  b.scoresAfter = {0, 0, 0};
  b.tookBolt = {true};
  HandRecord c;
  c.scoresAfter = {0, 0, 0};
  // The last row has three seats. Seat 0 has bolts in a and b, and seat 2 gets one from a,
  // although a itself has just two scores.
  EXPECT_EQ(scoreLogBoltCounts({a, b, c}), (std::vector<int>{2, 0, 1}));
  // With a last, two seats are counted, so the third entry of its tookBolt is left out.
  EXPECT_EQ(scoreLogBoltCounts({b, a}), (std::vector<int>{2, 0}));
  EXPECT_TRUE(scoreLogBoltCounts({}).empty());
}

}  // namespace
}  // namespace vellisar
