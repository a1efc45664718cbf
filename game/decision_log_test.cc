/*
 * Tests the path of an answer from seat to storage and back: the codecs first, then the decision's
 * JSON form, the log, the replay cursor and finally the seat wrappers that join them. The wrapper
 * tests run coroutines on a virtual scheduler against scripted seats. A sample deal is recorded,
 * cut short and replayed, which shows where stored answers end and live questions begin. Error
 * cases compare the whole message, so a changed wording fails here too.
 */
#include "game/decision_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scheduler.h"
#include "game/decision_codecs.h"
#include "game/format_exception.h"
#include "game/protocol_exception.h"
#include "game/recording_seat_player.h"
#include "game/replay_cursor.h"
#include "game/replaying_seat_player.h"
#include "testing/card_text.h"
#include "testing/scripted_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;
using testing::card;

// The value is given as JSON text, so a string answer would need its own inner quotes.
Decision decision(DecisionKind kind, const char* value) { return {kind, Json::parse(value)}; }

// Returns the message of whatever std::exception the call throws. A call that does not throw gives
// "no error", which then fails the comparison with the expected message.
template <typename F>
std::string errorText(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(DecisionCodecTest, WritesEachKindsValue) {
  EXPECT_EQ(encodeAuctionCall(AuctionCall::passCall()), Json(-1));
  EXPECT_EQ(encodeAuctionCall(AuctionCall::bid(105)), Json(105));
  // King of diamonds: suit index 2 x 6 + rank order 3 = 15, and the marriage suit is the same
  // index 2.
  EXPECT_EQ(encodePlay({card("KD"), Suit::diamonds}).dump(), "[15,2]");
  EXPECT_EQ(encodePlay({card("AH"), std::nullopt}).dump(), "[23,null]");
  // The ace of spades is 0 x 6 + 5 = 5 and the nine of diamonds is 2 x 6 + 0 = 12. The second
  // number of each pair is the receiving seat.
  EXPECT_EQ(encodeGifts({{card("AS"), 1}, {card("9D"), 2}}).dump(), "[[5,1],[12,2]]");
  EXPECT_EQ(encodeRaise(std::nullopt).dump(), "null");
  EXPECT_EQ(encodeRaise(140).dump(), "140");
  EXPECT_EQ(encodeBool(true).dump(), "true");
}

TEST(DecisionCodecTest, ReadsStoredValuesBack) {
  EXPECT_EQ(decodeAuctionCall(Json(-1)), AuctionCall::passCall());
  // Reading is wider than writing: -7 is accepted as a pass, though a pass is written as -1.
  EXPECT_EQ(decodeAuctionCall(Json(-7)), AuctionCall::passCall());
  EXPECT_EQ(decodeAuctionCall(Json(105)), AuctionCall::bid(105));
  EXPECT_EQ(decodePlay(Json::parse("[15,2]")), (CardPlay{card("KD"), Suit::diamonds}));
  EXPECT_EQ(decodePlay(Json::parse("[23,null]")), (CardPlay{card("AH"), std::nullopt}));
  // The marriage element may be left out altogether; the card may not, as the empty play case
  // below shows.
  EXPECT_EQ(decodePlay(Json::parse("[23]")), (CardPlay{card("AH"), std::nullopt}));
  EXPECT_EQ(decodeGifts(Json::parse("[[5,1],[12,2]]")),
            (std::vector<CardGift>{{card("AS"), 1}, {card("9D"), 2}}));
  EXPECT_EQ(decodeRaise(Json(nullptr)), std::nullopt);
  EXPECT_EQ(decodeRaise(Json(140)), std::optional<Points>(140));
  EXPECT_FALSE(decodeBool(Json(false)));
}

TEST(DecisionCodecTest, RefusesValuesOfTheWrongShape) {
  struct Case {
    const char* name;
    std::function<void()> decode;
    std::string error;
  };
  // Each row holds one fault, so the expected message does not depend on which element is read
  // first. In [null,1], for example, the marriage suit 1 is valid and only the card can fail.
  const Case cases[] = {
      {"card 24", [] { decodePlay(Json::parse("[24,null]")); },
       "ProtocolException: card index out of range: 24"},
      {"negative card", [] { decodeGifts(Json::parse("[[-1,1]]")); },
       "ProtocolException: card index out of range: -1"},
      {"null card", [] { decodePlay(Json::parse("[null,1]")); },
       "ProtocolException: expected an int"},
      {"empty play", [] { decodePlay(Json::parse("[]")); }, "ProtocolException: expected an int"},
      {"suit 4", [] { decodePlay(Json::parse("[15,4]")); },
       "ProtocolException: suit index out of range: 4"},
      {"play not a list", [] { decodePlay(Json(15)); }, "ProtocolException: expected a list"},
      {"null bid", [] { decodeAuctionCall(Json(nullptr)); }, "ProtocolException: expected an int"},
      {"fractional bid", [] { decodeAuctionCall(Json(105.5)); },
       "ProtocolException: expected an int"},
      {"bool as bid", [] { decodeAuctionCall(Json(true)); }, "ProtocolException: expected an int"},
      {"gift seat null", [] { decodeGifts(Json::parse("[[5,null]]")); },
       "ProtocolException: expected an int"},
      {"gift not a pair", [] { decodeGifts(Json::parse("[5]")); },
       "ProtocolException: expected a list"},
      {"null bool", [] { decodeBool(Json(nullptr)); }, "ProtocolException: expected a bool"},
      {"int as bool", [] { decodeBool(Json(1)); }, "ProtocolException: expected a bool"},
      {"text raise", [] { decodeRaise(Json("140")); }, "ProtocolException: expected an int"},
      // Beyond any real contract: the scoring would overflow on it.
      {"huge raise", [] { decodeRaise(Json(6000000000000000000)); },
       "ProtocolException: value out of range: 6000000000000000000"},
      {"huge bid", [] { decodeAuctionCall(Json(1000000001)); },
       "ProtocolException: value out of range: 1000000001"},
      {"huge negative bid", [] { decodeAuctionCall(Json(-1000000001)); },
       "ProtocolException: value out of range: -1000000001"},
  };
  // The row's name is printed on a mismatch, since all rows share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(errorText(c.decode), c.error) << c.name;
}

TEST(DecisionTest, JsonFormAndUnknownKinds) {
  const Decision play = decision(DecisionKind::play, "[15,2]");
  EXPECT_EQ(play.toJson().dump(), R"({"kind":"play","value":[15,2]})");
  EXPECT_EQ(Decision::fromJson(play.toJson()), play);
  // The value is kept as stored; only a replay checks it.
  EXPECT_EQ(Decision::fromJson(Json::parse(R"({"kind":"bid","value":"odd"})")).value, Json("odd"));

  EXPECT_EQ(errorText([] { Decision::fromJson(Json::parse(R"({"kind":"fold","value":1})")); }),
            "FormatException: unknown decision \"fold\"");
  EXPECT_EQ(errorText([] { Decision::fromJson(Json::parse(R"({"value":1})")); }),
            "FormatException: unknown decision \"null\"");
  // The first element is valid, so the exception comes from the 7, and the caller gets no partial
  // list.
  EXPECT_THROW(decodeDecisions(Json::parse(R"([{"kind":"bid","value":1},7])")), FormatException);
}

TEST(DecisionLogTest, ListenerSeesEveryChangeAndEntriesAreCopies) {
  std::vector<size_t> seen;
  // Notes the size at the time of each call, which shows whether the listener runs before or after
  // the change.
  DecisionLog log([&](const DecisionLog& l) { seen.push_back(l.size()); });
  log.append(decision(DecisionKind::bid, "100"));
  const auto before = log.entries();
  log.append(decision(DecisionKind::bid, "-1"));
  EXPECT_EQ(before.size(), 1u);
  EXPECT_EQ(log.toJson().dump(), R"([{"kind":"bid","value":100},{"kind":"bid","value":-1}])");
  log.clear();
  // Sizes 1 and 2 follow the two appends and 0 follows the clear, so each call came after its
  // change.
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 0}));
  EXPECT_EQ(log.toJson().dump(), "[]");
}

TEST(ReplayCursorTest, HandsOutInOrderThenFinishesOnce) {
  int finished = 0;
  ReplayCursor cursor(
      {decision(DecisionKind::bid, "100"), decision(DecisionKind::play, "[5,null]")},
      [&] { ++finished; });
  EXPECT_EQ(cursor.take(DecisionKind::bid)->value, Json(100));
  EXPECT_TRUE(cursor.replaying());
  EXPECT_EQ(cursor.take(DecisionKind::play)->value.dump(), "[5,null]");
  // Handing out the last entry does not finish the replay yet; that takes a request beyond the
  // end.
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(cursor.take(DecisionKind::claim), std::nullopt);
  // Past the end the kind no longer matters, and a further request does not run the callback
  // again.
  EXPECT_EQ(cursor.take(DecisionKind::play), std::nullopt);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(cursor.finished());
}

TEST(ReplayCursorTest, AnotherKindDivergesAndTheCursorStays) {
  ReplayCursor cursor({decision(DecisionKind::bid, "100")}, {});
  try {
    cursor.take(DecisionKind::hiddenGame);
    // Reached only if take returns; without it a missing exception would let the test go on
    // unnoticed.
    FAIL() << "no divergence";
  } catch (const ReplayDivergence& e) {
    EXPECT_STREQ(e.what(),
                 "ReplayDivergence: the log expected DecisionKind.bid, the engine asked "
                 "DecisionKind.hiddenGame");
    EXPECT_EQ(e.expected(), DecisionKind::bid);
    EXPECT_EQ(e.asked(), DecisionKind::hiddenGame);
  }
  // The refused request consumed nothing, so the same entry is still handed out once the right
  // kind is asked.
  EXPECT_EQ(cursor.position(), 0u);
  EXPECT_EQ(cursor.take(DecisionKind::bid)->value, Json(100));
}

// Asks a seat the questions of a short deal, as the engine would, and collects the answers.
struct Answers {
  AuctionCall bid;
  bool hidden = false;
  std::vector<CardGift> gifts;
  std::optional<Points> raise;
  CardPlay play;
  bool claim = false;
  // Lets a replayed deal be compared with the recorded one in a single assertion.
  bool operator==(const Answers&) const = default;
};

// The coroutine holds the seat by reference, so the seat must outlive the task. The order of the
// questions matters: a replay matches stored kinds one by one, so askDeal must ask the same
// sequence when recording and when replaying.
Task<Answers> askDeal(SeatPlayer& seat) {
  // Named requests: gcc 12 destroys an aggregate temporary inside a co_await expression twice.
  const BidRequest bid;
  const HiddenGameRequest hidden;
  const DistributionRequest distribution;
  const RaiseRequest raise;
  const PlayContext play;
  const ClaimRequest claim;
  Answers a;
  a.bid = co_await seat.bid(bid);
  a.hidden = co_await seat.hiddenGame(hidden);
  a.gifts = co_await seat.discard(distribution);
  a.raise = co_await seat.raise(raise);
  a.play = co_await seat.play(play);
  a.claim = co_await seat.claim(claim);
  co_return a;
}

// Queues one answer for each of the six questions askDeal puts. The queues are separate per kind,
// so the order of these lines is free.
void scriptDeal(testing::ScriptedSeatPlayer& seat) {
  seat.bid(110);
  seat.hiddenGames.push(false);
  seat.discards.push({{card("AS"), 1}, {card("9D"), 2}});
  seat.raises.push(std::nullopt);
  seat.plays.push({card("KD"), Suit::diamonds});
  seat.claims.push(true);
}

TEST(SeatWrapperTest, RecordedDealReplaysWithoutAskingTheSeat) {
  VirtualScheduler scheduler;
  testing::ScriptedSeatPlayer live;
  scriptDeal(live);
  DecisionLog recorded;
  int writes = 0;
  // Counts the log's notifications, each of which stands for one rewrite of the saved game.
  recorded.setListener([&](const DecisionLog&) { ++writes; });
  RecordingSeatPlayer recorder(live, recorded);
  const Answers first = testing::runTask(askDeal(recorder), scheduler);
  // Six questions, each appended once.
  EXPECT_EQ(writes, 6);
  EXPECT_EQ(recorded.toJson().dump(),
            R"([{"kind":"bid","value":110},{"kind":"hiddenGame","value":false},)"
            R"({"kind":"discard","value":[[5,1],[12,2]]},{"kind":"raise","value":null},)"
            R"({"kind":"play","value":[15,2]},{"kind":"claim","value":true}])");

  // Replay all but the claim; the claim then goes to the live seat.
  auto stored = recorded.entries();
  // Drops the claim, leaving five stored answers for six questions.
  stored.pop_back();
  testing::ScriptedSeatPlayer second;
  // Only the claim is scripted, so a stored question that wrongly reached this seat would fail for
  // lack of an answer.
  second.claims.push(true);
  int finished = 0;
  ReplayCursor cursor(stored, [&] {
    ++finished;
    // The replay must end before the live seat gets its first question, so nothing has been asked
    // of it at this point.
    EXPECT_TRUE(second.asked.empty());
  });
  DecisionLog replayed;
  ReplayingSeatPlayer replayer(second, cursor, replayed);
  EXPECT_EQ(testing::runTask(askDeal(replayer), scheduler), first);
  EXPECT_EQ(second.asked, std::vector<DecisionKind>{DecisionKind::claim});
  EXPECT_EQ(finished, 1);
  // The new log holds the five replayed answers as well as the live claim, so it equals the full
  // recording and could itself be replayed.
  EXPECT_EQ(replayed.entries(), recorded.entries());
}

TEST(SeatWrapperTest, ReplayNormalisesStoredValuesAndStopsOnBadOnes) {
  VirtualScheduler scheduler;
  testing::ScriptedSeatPlayer live;
  DecisionLog log;
  // The first entry is readable but not in the form the encoder writes; the second has a fitting
  // kind and a card code beyond 23.
  ReplayCursor cursor(
      {decision(DecisionKind::bid, "-5"), decision(DecisionKind::play, "[24,null]")}, {});
  ReplayingSeatPlayer seat(live, cursor, log);
  EXPECT_EQ(testing::runTask(seat.bid({}), scheduler), AuctionCall::passCall());
  // The stored -5 comes out as -1, so the log receives the decoded answer encoded afresh, not the
  // stored value.
  EXPECT_EQ(log.toJson().dump(), R"([{"kind":"bid","value":-1}])");
  // The mismatch leaves the cursor on the play entry, which the next question then meets.
  EXPECT_EQ(errorText([&] { testing::runTask(seat.unhide({}), scheduler); }),
            "ReplayDivergence: the log expected DecisionKind.play, the engine asked "
            "DecisionKind.unhide");
  EXPECT_EQ(errorText([&] { testing::runTask(seat.play({}), scheduler); }),
            "ProtocolException: card index out of range: 24");
  // Still only the bid: neither the mismatch nor the unreadable card added an entry.
  EXPECT_EQ(log.size(), 1u);
  // A failed replay does not fall back to asking the live seat.
  EXPECT_TRUE(live.asked.empty());
}

TEST(SeatWrapperTest, InnerSeatErrorPassesThroughUnrecorded) {
  VirtualScheduler scheduler;
  testing::ScriptedSeatPlayer live;  // no answers scripted: every question fails
  DecisionLog log;
  RecordingSeatPlayer seat(live, log);
  EXPECT_THROW(testing::runTask(seat.play({}), scheduler), StateError);
  // An answer is logged only once the inner seat has given it, so a failed question leaves no
  // trace.
  EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace vellisar
