/*
 * Drives a TablePresenter against a mounted table view on a virtual clock, and checks the pacing
 * functions on their own. Each presenter shares the test's log, settings and stage, and the stage
 * supplies names, genders and prompts. A test calls a presenter method, which yields a Task, and
 * hands it to run(), which plays it to its end and returns the virtual time it took, or to
 * promptAfter(), which leaves it waiting at its prompt. A prompt has to be answered before the
 * next step starts, because the stage keeps one current prompt.
 */
#include "table/table_presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/hand_record.h"
#include "table/prompt_panel_models.h"
#include "table/seat_gender_testing.h"
#include "table/seat_names.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using testing::card;
using testing::cards;

TEST(PacingTest, DurationsFromTheBaseAtEverySpeed) {
  struct Case {
    AnimationSpeed speed;
    // Expected milliseconds. shortA and longA are announcementDelay() with false and true; widow
    // is talonPause(), which is 0.49 of the talon hold in every row: 4400 gives 2156 and 3000
    // gives 1470.
    int opponent, sweep, bid, shortA, longA, talon, widow;
  };
  const Case cases[] = {
      {AnimationSpeed::slow, 550, 550, 550, 1100, 2750, 4400, 2156},
      {AnimationSpeed::normal, 420, 350, 500, 700, 1750, 3000, 1470},
      {AnimationSpeed::fast, 420, 350, 500, 550, 1400, 3000, 1470},
      {AnimationSpeed::instant, 420, 350, 500, 550, 1400, 3000, 1470},
  };
  for (const auto& c : cases) {
    // Fast-forward has to override the speed, so each row is checked both ways: slow expects a
    // 4400 ms talon hold with it off and 3000 with it on.
    for (bool ff : {false, true}) {
      const MotionPace pace{c.speed, ff};
      // Integer division drops any part of a millisecond, so the comparisons below are exact only
      // to 1 ms.
      const auto ms = [](Micros d) { return static_cast<int>(d.count() / 1000); };
      // In fast-forward the base is 0 and every duration is its floor.
      const bool floor = ff;
      EXPECT_EQ(ms(opponentCardDelay(pace)), floor ? 420 : c.opponent);
      EXPECT_EQ(ms(trickSweepDelay(pace)), floor ? 350 : c.sweep);
      EXPECT_EQ(ms(bidPauseDelay(pace)), floor ? 500 : c.bid);
      EXPECT_EQ(ms(announcementDelay(pace, false)), floor ? 550 : c.shortA);
      EXPECT_EQ(ms(announcementDelay(pace, true)), floor ? 1400 : c.longA);
      EXPECT_EQ(ms(talonHoldDelay(pace)), floor ? 3000 : c.talon);
      EXPECT_EQ(ms(talonPause(pace)), floor ? 1470 : c.widow);
    }
  }
  // 1001 * 0.49 is 490.49, and the fraction of a microsecond is lost.
  EXPECT_EQ(scaled(Micros(1001), 0.49), Micros(490));
}

// The table game's side, recorded.
class RecordingStage : public TableStage {
 public:
  RecordingStage(Scheduler& scheduler, GameOverlays& overlays)
      : prompts_(scheduler, overlays, {}) {}
  TablePrompts& prompts() override { return prompts_; }
  // Leaves its mark before the prompt opens, so the event is there even while the prompt still
  // waits. The coroutine's frame holds the shared pointer until the prompt is answered.
  Task<void> showGameOver(MatchSummary summary) override {
    events.push_back("game over");
    auto prompt = std::make_shared<GameOverPrompt>(std::move(summary));
    co_await prompts_.showPrompt(prompt);
  }
  // The span looks into names_ itself, so setSeatNames() changes what an earlier span shows, and
  // no span may outlive the stage.
  std::span<const std::string> seatNames() const override { return names_; }
  void setSeatNames(std::array<std::string, 3> names) { names_ = std::move(names); }
  SeatGenders seatGenders() const override { return genders_; }
  void setSeatGenders(SeatGenders genders) { genders_ = genders; }
  // Only the shuffle is told apart; move and marriage are both recorded as "sound".
  void playSound(TableSound sound) override {
    events.push_back(sound == TableSound::shuffle ? "shuffle sound" : "sound");
  }

  std::vector<std::string> events;

 private:
  TablePrompts prompts_;
  // Index 0 is the local player, so "You" has to stay first.
  std::array<std::string, 3> names_{"You", "Anna", "Boris"};
  SeatGenders genders_{};
};

class TablePresenterTest : public testing::TableViewFixture {
 protected:
  // The strings are loaded first so that everything built afterwards finds English texts. The
  // stage comes last because it takes the scheduler and overlays of the host that mount() works
  // on.
  TablePresenterTest() {
    AppStrings::load(englishLocale());
    mount();
    stage_ = std::make_unique<RecordingStage>(host_.scheduler(), host_.game().overlays());
  }
  // Steps spawned into scope_ may still be suspended inside the presenter. This body runs before
  // the members are destroyed, whereas scope_ belongs to the base class and would go after them,
  // so the steps are cancelled here while presenter, stage and log still exist.
  ~TablePresenterTest() override { scope_.cancelAll(); }

  // Replaces the previous presenter, so references from earlier calls dangle and no step of the
  // old one may still be running. Scores, declarer and claim state start afresh, while the log,
  // stage and settings carry over.
  TablePresenter& presenter(bool local = true) {
    presenter_ = std::make_unique<TablePresenter>(
        view(), log_, *stage_, [this] { ++refreshes_; }, settings_, host_.scheduler(), local);
    return *presenter_;
  }
  // Runs the step on frames; returns the virtual time it took.
  Millis run(Task<void> step, Millis limit = 20s) {
    // Shared with the coroutine because run() can give up at the limit while the step is still
    // suspended; a step that ends later must not write into a dead stack frame.
    auto out = std::make_shared<testing::Outcome>();
    // The lambda captures nothing and takes its state as parameters. Parameters are kept in the
    // coroutine frame, while captures would live in the lambda object, which is gone once run()
    // returns.
    auto body = [](Task<void> t, std::shared_ptr<testing::Outcome> o) -> Task<void> {
      try {
        co_await t;
      } catch (...) {
        // An exception is stored instead of escaping into the scope, and done is set on both
        // paths, so a failing step ends the loop at once and doesn't wait for the limit.
        o->error = std::current_exception();
      }
      o->done = true;
    };
    const Millis start = host_.scheduler().now();
    scope_.spawn(body(std::move(step), out));
    // Time moves in 1 ms ticks, which is also the precision of the result. A step that is done
    // before the first tick returns 0, and the fast-forward tests depend on that.
    while (!out->done && host_.scheduler().now() - start < limit) {
      host_.scheduler().advance(1ms);
      // The game gets the same 0.001 s as the scheduler, so animations and timers stay in step.
      if (host_.frameRequested()) host_.game().step(0.001);
    }
    // -1 means the limit ran out, which is why callers that don't care about the exact time assert
    // a result of at least 0.
    if (!out->done) return Millis(-1);
    if (out->error) std::rethrow_exception(out->error);
    return host_.scheduler().now() - start;
  }
  // The prompt on screen once the step has reached it.
  Prompt* promptAfter(Task<void> step) {
    // The step stays suspended at its prompt after the return, and the caller has to answer it.
    // The wait is at most 5000 ticks of 1 ms; null means no prompt came up in those 5 s. A prompt
    // left over from an earlier step would be returned immediately.
    scope_.spawn(std::move(step));
    for (int i = 0; i < 5000 && !stage_->prompts().currentPrompt(); ++i) {
      host_.scheduler().advance(1ms);
      if (host_.frameRequested()) host_.game().step(0.001);
    }
    // The pointer doesn't own the prompt. A caller that needs it beyond the answer must take the
    // shared pointer from currentPrompt().
    return stage_->prompts().currentPrompt().get();
  }
  // Needs presenter() to have been called, since it dereferences presenter_. The hands and the
  // widow are 7 + 7 + 7 + 3 = 24 different cards, and seat 1 bids first. A failed assertion leaves
  // only this helper, not the calling test.
  void dealSome() {
    Deal deal;
    deal.hands = {cards("AH KH QH JH 10H 9H AS"), cards("KS QS JS 10S 9S AC KC"),
                  cards("QC JC 10C 9C AD KD QD")};
    deal.widow = cards("JD 10D 9D");
    auto& p = *presenter_;
    ASSERT_GE(run(p.dealStarted(deal, 1)), Millis(0));
  }

  // The log's lines; score lines marked.
  std::vector<std::string> log() const {
    // Entries are turned into text at the moment of the call, with the strings loaded then, so a
    // test must read the log before it switches language.
    std::vector<std::string> out;
    for (const auto& e : log_.entries()) {
      out.push_back((e.kind == GameLogKind::score ? "score: " : "") +
                    e.text(AppStrings::current()));
    }
    return out;
  }

  GameLog log_;
  std::unique_ptr<RecordingStage> stage_;
  // Declared after the log and the stage so that it is destroyed before them; the presenter keeps
  // references to both.
  std::unique_ptr<TablePresenter> presenter_;
  int refreshes_ = 0;
};

TEST_F(TablePresenterTest, PausesFollowTheSpeed) {
  struct Case {
    AnimationSpeed speed;
    // The widow column is for a widow that is turned up. Seat 0's announcement gets the long delay
    // and another seat's the short one: 1400 against 550 at instant, 2750 against 1100 at slow.
    int bid, widow, ownAnnouncement, opponentAnnouncement;
  };
  for (const Case& c : {Case{AnimationSpeed::instant, 500, 1470, 1400, 550},
                        Case{AnimationSpeed::slow, 550, 2156, 2750, 1100}}) {
    settings_.setAnimationSpeed(c.speed);
    auto& p = presenter();
    EXPECT_EQ(run(p.bidMade(1, AuctionCall::bid(100))), Millis(c.bid));
    EXPECT_EQ(run(p.auctionWon(0, 100)), Millis(c.ownAnnouncement));
    EXPECT_EQ(run(p.auctionWon(1, 100)), Millis(c.opponentAnnouncement));
    EXPECT_EQ(run(p.talonShown(cards("JD 10D 9D"), true)), Millis(c.widow));
    // An unseen widow of an opponent's contract: a base pause, never turned up.
    EXPECT_EQ(run(p.talonShown(cards("JD 10D 9D"), false)),
              Millis(c.speed == AnimationSpeed::slow ? 550 : 80));
  }
  // Fast-forward: no pause at all.
  auto& p = presenter();
  // The last pass left the speed at slow, and bidPauseDelay() has a floor of 500 ms even in
  // fast-forward. A result of 0 therefore shows that the presenter skips the pause altogether, not
  // that it takes the shortest one.
  p.setFastForward(true);
  EXPECT_EQ(run(p.bidMade(1, AuctionCall::passCall())), Millis(0));
  EXPECT_EQ(run(p.auctionWon(1, 100)), Millis(0));
}

TEST_F(TablePresenterTest, ConfirmStepsLocalAndNetwork) {
  settings_.setConfirmSteps(true);
  struct Case {
    const char* name;
    bool local;
    std::function<Task<void>(TablePresenter&)> step;
    const char* prompt;  // none: it only pauses
  };
  // Names the prompt by its dynamic type and adds the anchor only if it has one, so one string
  // checks both. A null prompt becomes "none", the value of the cases that only pause.
  auto anchorName = [](Prompt* p) -> std::string {
    if (!p) return "none";
    std::string name = dynamic_cast<AuctionResultPrompt*>(p) ? "auction result"
                       : dynamic_cast<TalonPrompt*>(p)       ? "talon"
                       : dynamic_cast<ContinuePrompt*>(p)    ? "continue"
                       : dynamic_cast<ClaimShownPrompt*>(p)  ? "claim shown"
                                                             : "other";
    if (p->anchor()) {
      name += *p->anchor() == PromptAnchor::belowBanner ? " below banner" : " below cards";
    }
    return name;
  };
  const Case cases[] = {
      {"auction", true, [](TablePresenter& p) { return p.auctionWon(1, 100); }, "auction result"},
      {"auction online", false, [](TablePresenter& p) { return p.auctionWon(1, 100); }, "none"},
      {"redeal", true, [](TablePresenter& p) { return p.redeal(1); }, "continue below banner"},
      {"redeal online", false, [](TablePresenter& p) { return p.redeal(1); }, "none"},
      {"give up", true, [](TablePresenter& p) { return p.gaveUp(0, 100); }, "none"},
      {"own widow", true, [](TablePresenter& p) { return p.talonShown(cards("JD 10D 9D"), true); },
       "talon below cards"},
      {"own widow online", false,
       [](TablePresenter& p) { return p.talonShown(cards("JD 10D 9D"), true); },
       "talon below cards"},
      {"claim of an opponent online", false,
       [](TablePresenter& p) { return p.remainingTricksClaimed(2, cards("AD")); }, "claim shown"},
      {"own claim", true,
       [](TablePresenter& p) { return p.remainingTricksClaimed(0, cards("AD")); }, "none"},
  };
  // A new presenter for each case keeps a declarer or a claim of one case from steering the next.
  for (const auto& c : cases) {
    auto& p = presenter(c.local);
    Prompt* prompt = promptAfter(c.step(p));
    EXPECT_EQ(anchorName(prompt), c.prompt) << c.name;
    if (prompt) prompt->answerAutomatically();
    // A claim switches on fast-forward in the settings, which outlive the presenter. Left on, it
    // would carry over into the next case.
    settings_.setFastForward(false);
    // Lets the rest of the step run out before the next pass replaces the presenter it runs in.
    host_.scheduler().advance(5s);
    EXPECT_EQ(stage_->prompts().currentPrompt(), nullptr) << c.name;
  }
  // An opponent's widow on a network table stays up for the full hold.
  auto& p = presenter(false);
  // This call makes seat 1 the declarer. Without it the same talonShown() on a network table opens
  // the talon prompt, as in "own widow online"; with it the widow is only held. 700 and 3000 are
  // the short announcement and the talon hold at normal speed.
  ASSERT_EQ(run(p.auctionWon(1, 100)), Millis(700));
  EXPECT_EQ(run(p.talonShown(cards("JD 10D 9D"), true)), Millis(3000));
}

TEST_F(TablePresenterTest, ATakenTrickWaitsForContinueThenGoesToTheWinner) {
  settings_.setConfirmSteps(true);
  auto& p = presenter();
  dealSome();
  Trick trick;
  // The trick grows before each call, so cardPlayed() sees a trick that already contains the card.
  // Each card comes from that seat's hand in dealSome().
  for (auto [seat, text] : {std::pair{0, "AH"}, {1, "KS"}, {2, "QC"}}) {
    trick.addPlay(seat, card(text));
    ASSERT_GE(run(p.cardPlayed(seat, card(text), trick)), Millis(0));
  }
  Prompt* prompt = promptAfter(p.trickTaken(0, 18));
  ASSERT_NE(dynamic_cast<ContinuePrompt*>(prompt), nullptr);
  EXPECT_EQ(prompt->anchor(), PromptAnchor::belowTableCards);
  prompt->answerAutomatically();
  settle();
  // The 18 is the value passed to trickTaken(), and it has to arrive both in the winner's deal
  // score and in the log line.
  EXPECT_EQ(p.dealScores()[0], 18);
  EXPECT_EQ(log().back(), "You took the trick (+18)");
}

TEST_F(TablePresenterTest, ClaimRestoresOnlyTheFlagItSet) {
  // With the flag off beforehand, the claim turns it on and dealEnded() turns it off again. With
  // it already on, the claim changes nothing, and dealEnded() must leave the player's own choice
  // alone.
  for (bool alreadyOn : {false, true}) {
    auto& p = presenter();
    settings_.setFastForward(alreadyOn);
    ASSERT_GE(run(p.remainingTricksClaimed(0, cards("AD"))), Millis(0));
    EXPECT_TRUE(settings_.fastForward());
    EXPECT_TRUE(p.claimActive());
    ASSERT_GE(run(p.dealEnded(DealOutcome{})), Millis(0));
    EXPECT_EQ(settings_.fastForward(), alreadyOn);
    EXPECT_FALSE(p.claimActive());
  }
}

TEST_F(TablePresenterTest, RoundLogAndSummary) {
  auto& p = presenter();
  // The round's deltas are counted from these totals: 220 - 100 = 120, 60 - 300 = -240 and 0 - 0 =
  // 0.
  p.setRunningTotals({100, 300, 0});
  DealOutcome outcome;
  // The summary's trickPoints come from the first array alone. dealEnded() has to run before
  // dealScored(), whose record has no such points set here.
  outcome.points = DealPoints{{80, 40, 0}, {40, 0, 0}};
  ASSERT_GE(run(p.dealEnded(outcome)), Millis(0));
  HandRecord record;
  record.declarerSeat = 0;
  record.contract = 120;
  record.madeContract = true;
  record.scoresAfter = {220, 60, 0};
  record.tookBolt = {false, false, true};
  record.scoreEvents = {ScoreEvent::none, ScoreEvent::fellOffBarrel, ScoreEvent::boltPenalty};
  // Remembers where the log ends, so that only the lines dealScored() adds are compared.
  const size_t before = log_.entries().size();
  Prompt* prompt = promptAfter(p.dealScored(record));
  auto* round = dynamic_cast<RoundOverPrompt*>(prompt);
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->summary.deltas, (std::vector<Points>{120, -240, 0}));
  EXPECT_EQ(round->summary.trickPoints, (std::vector<Points>{80, 40, 0}));
  const auto lines = log();
  // The lines are already there while the prompt is still open. The contract's result comes first,
  // then each seat's score followed by its notes; a bolt gives its own line before the event's.
  // The minus sign is U+2212, not a hyphen.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
            (std::vector<std::string>{
                "score: You made the contract of 120",
                "score: You: +120, total 220",
                "score: Anna: \u2212"
                "240, total 60",
                "score: Anna: Knocked off the barrel",
                "score: Boris: 0, total 0",
                "score: Boris took no tricks: a bolt",
                "score: Boris: Bolt penalty",
            }));
  EXPECT_EQ(p.runningScores(), (std::array<Points, 3>{220, 60, 0}));
  // Without this the round-over prompt would stay current, and the later promptAfter() would
  // return it in place of the game-over prompt.
  round->acknowledge();
  // Fast-forward skips the round-over prompt, never the game-over one.
  p.setFastForward(true);
  EXPECT_EQ(run(p.dealScored(record)), Millis(0));
  // The winner is the first field, seat 2, and not the highest score: seat 0 has the 1000, yet the
  // log must name Boris.
  MatchResult result{2, {1000, 0, 0}, {}};
  Prompt* over = promptAfter(p.matchFinished(result));
  ASSERT_NE(dynamic_cast<GameOverPrompt*>(over), nullptr);
  EXPECT_EQ(log().back(), "score: Boris won the game");
}

// Every line that can speak of the local seat, written for seat 0 in each language: the English
// present-tense lines and the gift to the player have forms of their own.
TEST_F(TablePresenterTest, TheLocalSeatsLinesInBothLanguages) {
  Deal deal;
  deal.hands = {cards("AH KH QH JH 10H 9H AS"), cards("KS QS JS 10S 9S AC KC"),
                cards("QC JC 10C 9C AD KD QD")};
  deal.widow = cards("JD 10D 9D");
  struct Case {
    std::function<Task<void>(TablePresenter&)> step;
    const char* english;
    const char* russian;
  };
  // The order matters, because one presenter plays all the cases of a language. announceContract()
  // gets no contract, so its "120" is the one that contractRaised() set just before. Each case
  // checks the last line its step logged.
  const Case cases[] = {
      {[&](TablePresenter& p) { return p.dealStarted(deal, 0); }, "You bid first",
       "Торги начинает: Вы"},
      {[](TablePresenter& p) { return p.bidMade(0, AuctionCall::bid(100)); }, "You bid 100",
       "Вы: 100"},
      {[](TablePresenter& p) { return p.bidMade(0, AuctionCall::passCall()); }, "You passed",
       "Вы: пас"},
      {[](TablePresenter& p) { return p.auctionWon(0, 110); }, "You won the auction at 110",
       "Вы: прикуп за 110"},
      {[](TablePresenter& p) { return p.darkGameChosen(0, 110); }, "You chose to play dark at 110",
       "Вы: тёмная, 110"},
      {[](TablePresenter& p) { return p.backedOutOfDark(0, 110, false); },
       "You backed out of the dark game; the contract is 110", "Вы: отказ от тёмной, контракт 110"},
      {[](TablePresenter& p) { return p.cardGiven(0, 1, card("JD"), true); },
       "You gave J\u2666 to Anna", "Вы → Анна: В\u2666"},
      {[](TablePresenter& p) { return p.cardGiven(2, 0, card("10D"), false); },
       "Boris gave 10\u2666 to you", "Борис → Вы: 10\u2666"},
      {[](TablePresenter& p) { return p.contractRaised(0, 110, 120); },
       "You raised the contract from 110 to 120", "Вы: контракт повышен с 110 до 120"},
      {[](TablePresenter& p) { return p.announceContract(0); }, "You are playing 120",
       "Вы: контракт 120"},
      {[](TablePresenter& p) { return p.marriageDeclared(0, Suit::hearts, 100); },
       "You declared a marriage of \u2665 (+100)", "Вы: марьяж \u2665 (+100)"},
      {[](TablePresenter& p) { return p.fourAcesLed(0); }, "You led an ace holding all four (+200)",
       "Вы: четыре туза (+200)"},
      {[](TablePresenter& p) { return p.trickTaken(0, 20); }, "You took the trick (+20)",
       "Вы: взятка (+20)"},
      {[](TablePresenter& p) { return p.remainingTricksClaimed(0, cards("AS 9H")); },
       "You take all remaining tricks: A\u2660 9\u2665",
       "Вы забираете все оставшиеся взятки: Т\u2660 9\u2665"},
      {[](TablePresenter& p) { return p.gaveUp(0, 120); }, "You gave up the contract of 120",
       "Вы: роспись, контракт 120"},
      {[](TablePresenter& p) { return p.redeal(0); },
       "You held four nines; the cards are dealt again", "Вы: четыре девятки, пересдача"},
  };
  for (bool russian : {false, true}) {
    AppStrings::load(russian ? russianLocale() : englishLocale());
    // The names come from the stage and not from the loaded strings, so they have to be switched
    // together with the language.
    stage_->setSeatNames(russian ? std::array<std::string, 3>{"Вы", "Анна", "Борис"}
                                 : std::array<std::string, 3>{"You", "Anna", "Boris"});
    log_.reset("local seat", 0, true);
    auto& p = presenter();
    p.setFastForward(true);  // no prompt waits for an answer
    for (const auto& c : cases) {
      ASSERT_GE(run(c.step(p)), Millis(0)) << c.english;
      EXPECT_EQ(log().back(), russian ? c.russian : c.english);
    }
  }
  AppStrings::load(englishLocale());
}

// What the presenter shows and logs about a computer seat whose nickname the seed draws: a
// Russian verb agrees with a feminine name, English has one form, and the same name on a seat
// without a gender (typed by a person, sent by a server) keeps the plain forms.
TEST_F(TablePresenterTest, AComputerSeatsLinesAgreeWithItsName) {
  // The auction result panel appears on a local table only with this setting on.
  settings_.setConfirmSteps(true);
  struct Case {
    const char* what;
    std::function<std::string(TablePresenter&)> shown;
    const char* english;
    const char* russianMasculine;
    const char* russianFeminine;
  };
  // Reads the banner after the step has ended, so it suits only banners that outlast their step.
  // The gave-up banner doesn't, and its case reads the text in the middle of the hold.
  auto banner = [this](Task<void> step) {
    EXPECT_GE(run(std::move(step)), Millis(0));
    return view().banner().text();
  };
  const Case cases[] = {
      {"gave-up banner",
       [&](TablePresenter& p) {
         // The banner stands while the presenter holds; it goes when the hold ends.
         scope_.spawn(p.gaveUp(1, 120));
         host_.scheduler().advance(10ms);
         const std::string text = view().banner().text();
         host_.scheduler().advance(5s);
         return text;
       },
       "{0} gave up the hand", "{0} расписал", "{0} расписала"},
      {"backed-out banner",
       [&](TablePresenter& p) { return banner(p.backedOutOfDark(1, 110, false)); },
       "{0} backed out of the dark game", "{0} отказался от тёмной", "{0} отказалась от тёмной"},
      {"auction result panel",
       [&](TablePresenter& p) {
         promptAfter(p.auctionWon(1, 110));
         // Holding the shared pointer keeps the prompt alive while its panel model is built and
         // while it is answered.
         auto prompt = stage_->prompts().currentPrompt();
         if (!prompt) return std::string("no prompt");
         const std::string title = decisionPanelModel(prompt, false)->title;
         prompt->answerAutomatically();
         host_.scheduler().advance(5s);
         return title;
       },
       "{0} takes the contract", "{0} взял прикуп", "{0} взяла прикуп"},
      {"game log, the seat's note",
       [&](TablePresenter& p) {
         // Otherwise dealScored() would wait at the round-over prompt and run() would hit its
         // limit.
         p.setFastForward(true);
         p.setRunningTotals({0, 380, 0});
         HandRecord record;
         record.contract = 100;
         record.madeContract = true;
         record.scoresAfter = {100, 260, 0};
         record.scoreEvents = {ScoreEvent::none, ScoreEvent::fellOffBarrel, ScoreEvent::none};
         EXPECT_GE(run(p.dealScored(record)), Millis(0));
         p.setFastForward(false);
         // The seat's last line: its score, then its note.
         const std::string seat = "score: " + stage_->seatNames()[1] + ": ";
         std::string last;
         // The last line of the log won't do, since seat 2's score follows. The log also isn't
         // cleared between passes, so the last match is the note from this pass.
         for (const std::string& line : log())
           if (line.starts_with(seat)) last = line;
         return last;
       },
       "score: {0}: Knocked off the barrel", "score: {0}: Сброшен с бочки",
       "score: {0}: Сброшена с бочки"},
  };
  for (const testing::GenderSeatCase& seat : testing::genderSeatCases()) {
    // The seed is searched by the English nickname, so the language must be English at this point,
    // whatever the previous pass left.
    settings_.setLanguage(AppLanguage::english);
    const std::optional<int64_t> seed = testing::seedDrawing(seat.english, settings_);
    ASSERT_TRUE(seed) << seat.english;
    // The genders come from the same seed as the names, so they belong together. A name the table
    // didn't choose gets no gender, though the name itself is the same.
    stage_->setSeatGenders(seat.chosenByTheTable ? seatGendersForSeed(*seed) : SeatGenders{});
    for (bool russian : {false, true}) {
      settings_.setLanguage(russian ? AppLanguage::russian : AppLanguage::english);
      AppStrings::load(russian ? russianLocale() : englishLocale());
      const auto names = seatNamesForSeed(*seed, settings_);
      stage_->setSeatNames(names);
      for (const Case& c : cases) {
        auto& p = presenter();
        // The feminine form needs all three: Russian, a feminine name and a name the table chose.
        // Each template must contain "{0}", as replace() throws when find() fails; names[1] fits
        // because every case acts on seat 1.
        std::string expected = !russian                                 ? c.english
                               : seat.feminine && seat.chosenByTheTable ? c.russianFeminine
                                                                        : c.russianMasculine;
        expected.replace(expected.find("{0}"), 3, names[1]);
        EXPECT_EQ(c.shown(p), expected)
            << c.what << ", " << seat.english << (russian ? ", Russian" : ", English")
            << (seat.chosenByTheTable ? "" : ", typed");
      }
    }
  }
  // Later tests should find English again in both places, the settings and the loaded strings.
  settings_.setLanguage(AppLanguage::english);
  AppStrings::load(englishLocale());
}

TEST_F(TablePresenterTest, DealAndGiftsMoveTheRealCards) {
  auto& p = presenter();
  dealSome();
  EXPECT_EQ(log()[0], "Deal 1");
  EXPECT_EQ(log()[1], "Your cards: A\u2665 K\u2665 Q\u2665 J\u2665 10\u2665 9\u2665 A\u2660");
  // Follows the order of a real deal: seat 1 wins the auction and takes the widow, and only then
  // gives away two of its cards, the JD and the 10D.
  ASSERT_GE(run(p.auctionWon(1, 100)), Millis(0));
  ASSERT_GE(run(p.talonShown(cards("JD 10D 9D"), false)), Millis(0));
  ASSERT_GE(run(p.talonTaken(1)), Millis(0));
  ASSERT_GE(run(p.cardGiven(1, 2, card("JD"), false)), Millis(0));
  // A gift between two opponents that isn't shown must not reveal the card. The next gift has
  // shown false as well, but the local player receives it, so its line names the card.
  EXPECT_EQ(log().back(), "Anna gave a card to Boris");
  ASSERT_GE(run(p.cardGiven(1, 0, card("10D"), false)), Millis(0));
  EXPECT_EQ(log().back(), "Anna gave 10\u2666 to you");
}

}  // namespace
}  // namespace vellisar
