/*
 * Tests the saved game from its exact text to its tolerance of damaged input. Most tests start
 * from sampleMatch() or its text kGolden, change one part, put the result straight into the fake
 * store and load it through the same path as a real start. They separate three outcomes: a game
 * that loads, perhaps with defaults filled in, a JSON object that is silently refused, and text
 * that is refused with one log line. Refused text has to stay in the store.
 */
#include "game/saved_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "base/debug_log.h"
#include "base/scheduler.h"
#include "game/hand_record_json.h"
#include "game/match_snapshot_json.h"
#include "game/rigged_deal.h"
#include "testing/fake_saved_match_store.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// Builds the match that kGolden spells out, so a change here needs the same change there. The
// rules and goldenRingArmed keep their defaults, and the seed is too large for 32 bits, which
// would expose a narrowing on the way.
SavedMatch sampleMatch() {
  SavedMatch saved;
  saved.matchSeed = 1700000000123;
  saved.difficulty = AiDifficulty::hard;
  MatchSnapshot& m = saved.match;
  // This is 2^32 - 1, the largest unsigned 32-bit value, which a signed 32-bit field could not
  // hold.
  m.rngState = 4294967295;
  m.deck = newDeck();
  m.scores = {120, -40, 0};
  m.barrelAttempts = {0, 0, 0};
  m.barrelFalls = {0, 1, 0};
  m.distributionCounts = {1, 0, 0};
  m.boltCounts = {0, 2, 0};
  m.boltsInARow = {0, 1, 0};
  m.history = {{0,
                120,
                true,
                false,
                false,
                {120, -40, 0},
                {false, true, false},
                {ScoreEvent::none, ScoreEvent::boltPenalty, ScoreEvent::none},
                {0, 0, 0}}};
  m.handsSinceGoldenCheck = 1;
  m.anyMadeOrderSinceGoldenCheck = true;
  m.firstBidder = 1;
  m.handNo = 1;
  // Decision values are raw JSON, so a bid holds a number while a play holds a list.
  saved.decisions = {{DecisionKind::bid, Json(100)},
                     {DecisionKind::bid, Json(-1)},
                     {DecisionKind::play, Json::parse("[15,2]")}};
  return saved;
}

// The rules part is taken from kClassicAgreements instead of being written out, so the comparison
// with sampleMatch() also requires default rules to give the same text as the classic ones.
const std::string kGolden =
    R"({"version":2,"matchSeed":1700000000123,"rules":)" + kClassicAgreements.toJsonText() +
    R"(,"difficulty":"hard","match":{"rngState":4294967295,)"
    R"("deck":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23],)"
    R"("scores":[120,-40,0],"barrelAttempts":[0,0,0],"barrelFalls":[0,1,0],)"
    R"("distributionCounts":[1,0,0],"boltCounts":[0,2,0],"boltsInARow":[0,1,0],)"
    R"("history":[{"declarerSeat":0,"contract":120,"madeContract":true,"distributed":false,)"
    R"("goldenDouble":false,"scoresAfter":[120,-40,0],"tookBolt":[false,true,false],)"
    R"("scoreEvents":["none","boltPenalty","none"],"barrelAttemptsAfter":[0,0,0]}],)"
    R"("goldenRingArmed":false,"handsSinceGoldenCheck":1,"anyMadeOrderSinceGoldenCheck":true,)"
    R"("firstBidder":1,"handNo":1},)"
    R"("decisions":[{"kind":"bid","value":100},{"kind":"bid","value":-1},)"
    R"({"kind":"play","value":[15,2]}]})";

class SavedMatchTest : public ::testing::Test {
 protected:
  // Some tests provoke log lines on purpose; the echo is off while a test runs and on again
  // afterwards, while `log` still captures the lines for checking.
  void SetUp() override { setDebugLogEcho(false); }
  void TearDown() override { setDebugLogEcho(true); }

  // Each call reads the store afresh, so a test can change store.text and load again.
  std::optional<SavedMatch> load() { return testing::runTask(loadSavedMatch(store), scheduler); }

  VirtualScheduler scheduler;
  testing::FakeSavedMatchStore store;
  DebugLogCapture log;
};

TEST_F(SavedMatchTest, WritesTheCompactFormatAndReadsItBack) {
  const SavedMatch saved = sampleMatch();
  EXPECT_EQ(toJsonText(saved.toJson()), kGolden);

  // The future is not awaited, yet the next line already expects the text, which matches the
  // promise that a write starts at once.
  storeSavedMatchText(store, saved.toJson());
  EXPECT_EQ(store.text, kGolden);
  EXPECT_EQ(load(), saved);
  EXPECT_TRUE(log.lines().empty());
}

// A game saved in a rigged deal keeps the rigged cards after the deal number; a game without one
// is written as before, and a saved game from before the key loads with none.
TEST_F(SavedMatchTest, ARiggedDealIsStoredAfterTheDealNumberAndReadBack) {
  SavedMatch saved = sampleMatch();
  saved.match.riggedDeal = riggedDeal(1);
  std::string expected = kGolden;
  // The closing brace belongs to the match object, so the replacement puts the new key last inside
  // the match and not after it.
  const std::string tail = R"("handNo":1})";
  // The codes run hand by hand and then the widow: 0,1,2,3,6,7,8 for seat 0, the strong hand
  // 23,22,21,20,5,4,11 for seat 1, 9,10,12 to 16 for seat 2 and 17,18,19 for the widow.
  expected.replace(expected.find(tail), tail.size(),
                   R"("handNo":1,"riggedDeal":[0,1,2,3,6,7,8,23,22,21,20,5,4,11,)"
                   R"(9,10,12,13,14,15,16,17,18,19]})");
  EXPECT_EQ(toJsonText(saved.toJson()), expected);
  storeSavedMatchText(store, saved.toJson());
  EXPECT_EQ(load(), saved);

  Json json = saved.toJson();
  // An explicit null must read like a missing key, not like a damaged deal.
  json["match"]["riggedDeal"] = nullptr;
  store.text = toJsonText(json);
  ASSERT_TRUE(load());
  EXPECT_EQ(load()->match.riggedDeal, std::nullopt);

  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
  };
  // A rigged deal has to be a list of the 24 different codes 0 to 23. In the second case the first
  // code changes from 0 to 1 while the second is already 1, so the length stays right and only the
  // repetition can give it away.
  const Case cases[] = {
      {"23 cards", [](Json& rigged) { rigged.erase(23); }},
      {"a card twice", [](Json& rigged) { rigged[0] = 1; }},
      {"a code as text", [](Json& rigged) { rigged[3] = "3"; }},
      {"code 24", [](Json& rigged) { rigged[3] = 24; }},
      {"not a list", [](Json& rigged) { rigged = Json::object(); }},
  };
  for (const auto& c : cases) {
    Json spoilt = saved.toJson();
    c.spoil(spoilt["match"]["riggedDeal"]);
    store.text = toJsonText(spoilt);
    EXPECT_EQ(load(), std::nullopt) << c.name;
  }
}

TEST_F(SavedMatchTest, DecisionValuesLoadAsStored) {
  // Only a replay checks and normalises a value.
  Json json = sampleMatch().toJson();
  // Neither value suits its kind in an ordinary game, but the kinds themselves are known, so
  // loading has to accept both.
  json["decisions"] = Json::parse(R"([{"kind":"bid","value":-7},{"kind":"claim","value":"x"}])");
  store.text = toJsonText(json);
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->decisions[0].value, Json(-7));
  EXPECT_EQ(loaded->decisions[1].value, Json("x"));
}

TEST_F(SavedMatchTest, UnreadableGamesAreNoSavedGameAndStayStored) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
  };
  // Each case spoils one thing in a valid game, so a refusal can be traced to it. Several sit just
  // past a limit: 2^63 is one more than an int64_t holds, code 24 follows the last card 23, and
  // 1000000001 is one beyond the allowed total. Lists that belong to the three seats are tried
  // with two and with four entries.
  const Case cases[] = {
      {"version 1", [](Json& j) { j["version"] = 1; }},
      {"version 3", [](Json& j) { j["version"] = 3; }},
      {"no version", [](Json& j) { j.erase("version"); }},
      {"unknown difficulty", [](Json& j) { j["difficulty"] = "grandmaster"; }},
      {"difficulty not text", [](Json& j) { j["difficulty"] = 2; }},
      {"seed null", [](Json& j) { j["matchSeed"] = nullptr; }},
      {"seed fractional", [](Json& j) { j["matchSeed"] = 1.5; }},
      {"seed 2^63", [](Json& j) { j["matchSeed"] = uint64_t{1} << 63; }},
      {"scores at the int64 limits",
       [](Json& j) {
         // Both numbers fit the field's type, so only a range check on the totals can refuse them.
         j["match"]["scores"] = Json::array(
             {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), 0});
       }},
      {"rules not an object", [](Json& j) { j["rules"] = "classic"; }},
      {"deck code 24", [](Json& j) { j["match"]["deck"][0] = 24; }},
      {"deck code as text", [](Json& j) { j["match"]["deck"][5] = "5"; }},
      {"unknown decision kind", [](Json& j) { j["decisions"][1]["kind"] = "fold"; }},
      {"decision not an object", [](Json& j) { j["decisions"][1] = 3; }},
      {"decisions missing", [](Json& j) { j.erase("decisions"); }},
      {"rngState missing", [](Json& j) { j["match"].erase("rngState"); }},
      {"bool as int", [](Json& j) { j["match"]["handsSinceGoldenCheck"] = true; }},
      {"int as bool", [](Json& j) { j["match"]["goldenRingArmed"] = 0; }},
      {"history record not an object", [](Json& j) { j["match"]["history"][0] = nullptr; }},
      {"history record without contract",
       [](Json& j) { j["match"]["history"][0].erase("contract"); }},
      {"tookBolt holds null", [](Json& j) { j["match"]["history"][0]["tookBolt"][1] = nullptr; }},
      {"scores holds text", [](Json& j) { j["match"]["scores"][1] = "-40"; }},
      // Snapshots that read but could never be dealt or scored.
      {"deck of 23", [](Json& j) { j["match"]["deck"].erase(23); }},
      {"card twice in deck", [](Json& j) { j["match"]["deck"][0] = 1; }},
      {"two scores", [](Json& j) { j["match"]["scores"].erase(2); }},
      {"four bolts in a row", [](Json& j) { j["match"]["boltsInARow"].push_back(0); }},
      {"first bidder 3", [](Json& j) { j["match"]["firstBidder"] = 3; }},
      {"first bidder -1", [](Json& j) { j["match"]["firstBidder"] = -1; }},
      {"negative deal number", [](Json& j) { j["match"]["handNo"] = -1; }},
      {"deal number at the match's limit", [](Json& j) { j["match"]["handNo"] = 500; }},
      // Totals and counters beyond any real match, which the scoring could overflow on.
      {"total beyond 10^9", [](Json& j) { j["match"]["scores"][0] = 1000000001; }},
      {"total below -10^9", [](Json& j) { j["match"]["scores"][1] = -4000000000000000000; }},
      {"bolt counter", [](Json& j) { j["match"]["boltCounts"][1] = 9000000000000000000; }},
      {"bolts in a row", [](Json& j) { j["match"]["boltsInARow"][2] = 2000000000; }},
      {"barrel attempts", [](Json& j) { j["match"]["barrelAttempts"][0] = 3000000000; }},
      {"distribution counter", [](Json& j) { j["match"]["distributionCounts"][0] = 10000000000; }},
      {"golden counter", [](Json& j) { j["match"]["handsSinceGoldenCheck"] = 5000000000; }},
      {"history total",
       [](Json& j) { j["match"]["history"][0]["scoresAfter"][0] = 1000000000000; }},
      {"history contract", [](Json& j) { j["match"]["history"][0]["contract"] = 7000000000; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps earlier damage out of later ones.
    Json json = sampleMatch().toJson();
    c.spoil(json);
    store.text = toJsonText(json);
    EXPECT_EQ(load(), std::nullopt) << c.name;
    EXPECT_EQ(store.text, toJsonText(json)) << c.name;
  }
  // No load may write or remove anything, even when it refuses the game.
  EXPECT_TRUE(store.changes.empty());
  // These texts are all JSON objects, so they pass readSavedMatchJson, and fromJson refuses them
  // without logging.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SavedMatchTest, TextThatIsNoJsonObjectIsLoggedOnce) {
  std::string hugeDecision = kGolden;
  // 11 is the length of "value":100 with its quotes, so exactly that member is swapped.
  hugeDecision.replace(hugeDecision.find(R"("value":100)"), 11, R"("value":-1e999)");
  // Numbers beyond the range of a double fail the reading with another error than a syntax one.
  for (const std::string& text :
       {std::string("{\"version\":2"), std::string("[1,2]"), std::string("7"),
        std::string("\"text\""), std::string(R"({"version":2,"matchSeed":1e400})"),
        std::string("[1e400]"), hugeDecision}) {
    // A capture of its own for each text makes the count of one apply to this load alone.
    DebugLogCapture lines;
    store.text = text;
    EXPECT_EQ(load(), std::nullopt) << text;
    ASSERT_EQ(lines.lines().size(), 1u) << text;
    // rfind with start position 0 can match only at the beginning, so this tests for the prefix.
    EXPECT_EQ(lines.lines()[0].rfind("Discarding corrupted game state: ", 0), 0u) << text;
    EXPECT_EQ(store.text, text);
  }
  // With nothing stored, the reader returns before any parsing.
  store.text.reset();
  EXPECT_EQ(load(), std::nullopt);
}

TEST_F(SavedMatchTest, DeeplyNestedTextIsNoSavedGame) {
  // Copying a value this deep would overflow the stack.
  const int depth = 100000;
  // The rest of the text stays a valid saved game, so the nesting is the only ground for refusing
  // it.
  std::string deep = kGolden;
  deep.replace(deep.find(R"("value":100)"), 11,
               R"("value":)" + std::string(depth, '[') + std::string(depth, ']'));
  store.text = deep;
  EXPECT_EQ(load(), std::nullopt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "Discarding corrupted game state: nested deeper than 32 levels");
  EXPECT_EQ(store.text, deep);

  // The limit leaves room: a decision value a few levels deep still loads as stored.
  std::string nested = kGolden;
  // Ten lists inside the decision, the decision list and the outer object make 13 levels, well
  // below 32.
  nested.replace(nested.find(R"("value":100)"), 11, R"("value":[[[[[[[[[[1]]]]]]]]]])");
  store.text = nested;
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->decisions[0].value, Json::parse("[[[[[[[[[[1]]]]]]]]]]"));
}

TEST_F(SavedMatchTest, WideObjectsLoadAsNarrowOnes) {
  std::string wide;  // members of a wide object, each with a comma after it
  for (int i = 0; i < 20000; ++i)
    wide += "\"w" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Inserts the members right after the first place where `at` occurs in a copy of kGolden. The
  // lambda's deduced return type is a string by value, so the reference that insert returns does
  // not outlive `text`.
  const auto widened = [&](const std::string& at, const std::string& members) {
    std::string text = kGolden;
    return text.insert(text.find(at) + at.size(), members);
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // Since `wide` ends with a comma, it has to go before an existing member to stay valid JSON. In
  // the last case 99 comes first and the original version 2 later, so the later one makes the game
  // load.
  const Case cases[] = {
      {"wide saved game", widened("{", wide)},
      {"wide rules", widened(R"("rules":{)", wide)},
      {"wide match", widened(R"("match":{)", wide)},
      {"wide decision", widened(R"({"kind":"bid",)", wide)},
      // A repeated key takes its last value.
      {"a version repeated", widened("{", R"("version":99,)" + wide)},
  };
  for (const auto& c : cases) {
    store.text = c.text;
    // Comparing with the untouched sample shows that the 20000 unknown keys are ignored and leave
    // no trace in the result.
    EXPECT_EQ(load(), sampleMatch()) << c.name;
    EXPECT_EQ(store.text, c.text) << c.name;
  }
  EXPECT_TRUE(log.lines().empty());

  // A wide decision value loads as stored, its keys in their order.
  store.text = widened(R"("value":)", "{" + wide + R"("last":1},"old":)");
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  const Json& value = loaded->decisions[0].value;
  // 20000 generated members and "last" make 20001.
  ASSERT_EQ(value.size(), 20001u);
  EXPECT_EQ(value.begin().key(), "w0");
  EXPECT_EQ(std::prev(value.end()).key(), "last");
  EXPECT_EQ(value.dump(), "{" + wide + R"("last":1})");
}

TEST_F(SavedMatchTest, LenientReads) {
  Json json = sampleMatch().toJson();
  // `match` and `record` are references into `json`, so the edits below reach the text written
  // from it.
  Json& match = json["match"];
  match.erase("barrelFalls");
  Json& record = match["history"][0];
  record.erase("barrelAttemptsAfter");
  // An unknown name and a number both read as none instead of being dropped, so the entries after
  // them keep their seats.
  record["scoreEvents"] = Json::array({"trap", "jackpot", 4});
  // A setting that is missing or of the wrong type falls back to the classic value, while a usable
  // one beside it is kept.
  json["rules"] = Json::parse(R"({"winningScore":500,"minBid":"many"})");
  store.text = toJsonText(json);
  auto loaded = load();
  ASSERT_TRUE(loaded);
  // The two missing lists differ: barrelFalls is filled with a zero for each seat, but the
  // record's barrelAttemptsAfter stays empty.
  EXPECT_EQ(loaded->match.barrelFalls, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_TRUE(loaded->match.history[0].barrelAttemptsAfter.empty());
  EXPECT_EQ(loaded->match.history[0].scoreEvents,
            (std::vector<ScoreEvent>{ScoreEvent::trap, ScoreEvent::none, ScoreEvent::none}));
  EXPECT_EQ(loaded->rules.winningScore, 500);
  EXPECT_EQ(loaded->rules.minBid, kClassicAgreements.minBid);

  // barrelFalls of another type reads as zeros; of another length as read (the runner zeroes it).
  match["barrelFalls"] = "none";
  record.erase("scoreEvents");
  store.text = toJsonText(json);
  loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->match.barrelFalls, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_TRUE(loaded->match.history[0].scoreEvents.empty());
  // Two entries load unchanged here, although a scores list of two makes the whole game
  // unreadable.
  match["barrelFalls"] = Json::array({2, 1});
  store.text = toJsonText(json);
  loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->match.barrelFalls, (std::vector<int64_t>{2, 1}));
}

TEST_F(SavedMatchTest, SaveThenClearEndsWithNoSavedGame) {
  // Neither call is awaited, so the result depends on the store applying them in call order; the
  // other way round, the game would remain stored.
  storeSavedMatchText(store, sampleMatch().toJson());
  SavedMatch::clear(store);
  EXPECT_EQ(store.text, std::nullopt);
  EXPECT_EQ(store.changes, (std::vector<std::string>{"write", "remove"}));
  EXPECT_EQ(load(), std::nullopt);
}

}  // namespace
}  // namespace vellisar
