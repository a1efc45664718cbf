/*
 * Checks the prompt classes on their own, then the way TablePrompts gates, shows, auto-answers and
 * hides them. The first two tests build prompts directly and need no table. The rest go through a
 * fixture whose hooks read plain members, so a test changes the banner or the empty seat while a
 * prompt is still waiting. A prompt's outcome is collected by a coroutine into a shared record
 * that the test inspects afterwards. Time is virtual, and a completed answer, hold or banner
 * resumes its waiter within the same call, so results are checked on the very next line.
 */
#include "table/table_prompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/spawn.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;

// Every prompt class: what each answer operation answers, and the automatic answer.
TEST(PromptTest, AnswerOperationsAndAutomaticAnswersByClass) {
  // A row holds a factory, not a prompt, because a prompt takes one answer only. The static_casts
  // in act and read are unchecked: a new row must pair them with the class that make really
  // builds.
  struct Case {
    std::string name;
    std::function<std::shared_ptr<Prompt>()> make;
    std::function<void(Prompt&)> act;
    std::function<std::string(Prompt&)> read;  // the answer as text
    std::string expected;
  };
  // Keeping the contract and giving up both answer with an empty optional, so gaveUp() is what
  // tells them apart: raiseTo(130) reads "130", keepContract() reads "none" and giveUp() reads
  // "none gave up".
  auto raiseText = [](Prompt& p) {
    auto& c = static_cast<ContractPrompt&>(p);
    struct Read {
      static Task<void> run(Future<std::optional<Points>> f, std::string& out) {
        auto v = co_await f;
        out = v ? std::to_string(*v) : "none";
      }
    };
    std::string out;
    // The coroutine writes through a reference to this local string, so the prompt must be
    // answered before it is read: then the coroutine has finished when spawn returns.
    spawn(Read::run(c.answer(), out));
    return out + (c.gaveUp() ? " gave up" : "");
  };
  // Casting to the shared AnswerPrompt<bool> base lets one reader serve the undo, play-or-give-up,
  // claim, unhide and hidden-game prompts.
  auto boolText = [](Prompt& p) {
    struct Read {
      static Task<void> run(Future<bool> f, std::string& out) {
        out = (co_await f) ? "true" : "false";
      }
    };
    std::string out;
    spawn(Read::run(static_cast<AnswerPrompt<bool>&>(p).answer(), out));
    return out;
  };
  auto callText = [](Prompt& p) {
    struct Read {
      static Task<void> run(Future<AuctionCall> f, std::string& out) {
        out = (co_await f).toString();
      }
    };
    std::string out;
    spawn(Read::run(static_cast<BidPrompt&>(p).answer(), out));
    return out;
  };
  // These answers carry no value, so whether the future is completed is the whole result.
  auto ackText = [](Prompt& p) {
    return std::string(static_cast<AcknowledgePrompt&>(p).answer().isCompleted() ? "ack" : "open");
  };
  auto contract = [] { return std::make_shared<ContractPrompt>(100, 140, 110, true); };
  // Returns a factory. The inner lambda captures by value because the loop calls it long after
  // these parameters are gone.
  auto bid = [](bool mustOpen, Points min, Points max) {
    return [=] { return std::make_shared<BidPrompt>(false, mustOpen, min, max, 0); };
  };
  auto automatic = [](Prompt& p) { p.answerAutomatically(); };
  const Case cases[] = {
      {"contract keep", contract, [](Prompt& p) { static_cast<ContractPrompt&>(p).keepContract(); },
       raiseText, "none"},
      {"contract raise", contract, [](Prompt& p) { static_cast<ContractPrompt&>(p).raiseTo(130); },
       raiseText, "130"},
      {"contract give up", contract, [](Prompt& p) { static_cast<ContractPrompt&>(p).giveUp(); },
       raiseText, "none gave up"},
      {"contract auto", contract, automatic, raiseText, "none"},
      {"undo accept", [] { return std::make_shared<UndoPrompt>(); },
       [](Prompt& p) { static_cast<UndoPrompt&>(p).accept(); }, boolText, "true"},
      {"undo undo", [] { return std::make_shared<UndoPrompt>(); },
       [](Prompt& p) { static_cast<UndoPrompt&>(p).undo(); }, boolText, "false"},
      {"undo auto", [] { return std::make_shared<UndoPrompt>(1750ms); }, automatic, boolText,
       "true"},
      {"play",
       [] {
         return std::make_shared<PlayOrGiveUpPrompt>(100, 0, std::array<Points, 3>{-100, 50, 50});
       },
       [](Prompt& p) { static_cast<PlayOrGiveUpPrompt&>(p).play(); }, boolText, "false"},
      {"give up",
       [] {
         return std::make_shared<PlayOrGiveUpPrompt>(100, 0, std::array<Points, 3>{-100, 50, 50});
       },
       [](Prompt& p) { static_cast<PlayOrGiveUpPrompt&>(p).giveUp(); }, boolText, "true"},
      {"play auto",
       [] {
         return std::make_shared<PlayOrGiveUpPrompt>(100, 0, std::array<Points, 3>{-100, 50, 50});
       },
       automatic, boolText, "false"},
      {"claim take", [] { return std::make_shared<ClaimPrompt>(); },
       [](Prompt& p) { static_cast<ClaimPrompt&>(p).takeAll(); }, boolText, "true"},
      {"claim play on", [] { return std::make_shared<ClaimPrompt>(); },
       [](Prompt& p) { static_cast<ClaimPrompt&>(p).playOn(); }, boolText, "false"},
      {"claim auto", [] { return std::make_shared<ClaimPrompt>(); }, automatic, boolText, "true"},
      {"unhide stay", [] { return std::make_shared<UnhidePrompt>(120, 100, false); },
       [](Prompt& p) { static_cast<UnhidePrompt&>(p).stayDark(); }, boolText, "false"},
      {"unhide back out", [] { return std::make_shared<UnhidePrompt>(120, 100, false); },
       [](Prompt& p) { static_cast<UnhidePrompt&>(p).backOut(); }, boolText, "true"},
      {"unhide auto", [] { return std::make_shared<UnhidePrompt>(120, 100, true); }, automatic,
       boolText, "false"},
      {"dark decline", [] { return std::make_shared<HiddenGamePrompt>(120); },
       [](Prompt& p) { static_cast<HiddenGamePrompt&>(p).decline(); }, boolText, "false"},
      {"dark play", [] { return std::make_shared<HiddenGamePrompt>(120); },
       [](Prompt& p) { static_cast<HiddenGamePrompt&>(p).playDark(); }, boolText, "true"},
      {"dark auto", [] { return std::make_shared<HiddenGamePrompt>(120); }, automatic, boolText,
       "false"},
      {"bid", bid(false, 105, 140), [](Prompt& p) { static_cast<BidPrompt&>(p).bid(115); },
       callText, "bid 115"},
      {"bid pass", bid(false, 105, 140), [](Prompt& p) { static_cast<BidPrompt&>(p).pass(); },
       callText, "pass"},
      {"bid auto must open", bid(true, 100, 120), automatic, callText, "bid 100"},
      {"bid auto must open without a legal bid", bid(true, 130, 120), automatic, callText, "pass"},
      {"bid auto free", bid(false, 105, 140), automatic, callText, "pass"},
      {"continue", [] { return std::make_shared<ContinuePrompt>(PromptAnchor::belowBanner); },
       automatic, ackText, "ack"},
      {"talon", [] { return std::make_shared<TalonPrompt>(); }, automatic, ackText, "ack"},
      {"auction result", [] { return std::make_shared<AuctionResultPrompt>(100, "You", true); },
       automatic, ackText, "ack"},
      {"claim shown",
       [] { return std::make_shared<ClaimShownPrompt>("Anna", std::vector<Card>{}); }, automatic,
       ackText, "ack"},
      {"round over", [] { return std::make_shared<RoundOverPrompt>(RoundSummary{}); }, automatic,
       ackText, "ack"},
      {"game over", [] { return std::make_shared<GameOverPrompt>(MatchSummary{}); }, automatic,
       ackText, "ack"},
  };
  for (const auto& c : cases) {
    auto prompt = c.make();
    EXPECT_FALSE(prompt->answered()) << c.name;
    c.act(*prompt);
    EXPECT_TRUE(prompt->answered()) << c.name;
    EXPECT_EQ(c.read(*prompt), c.expected) << c.name;
    // Runs after the first answer has been read, on manual and automatic rows alike: a second
    // answer must throw and not be silently dropped. ADD_FAILURE does not throw, so the remaining
    // rows still run.
    try {
      prompt->answerAutomatically();
      ADD_FAILURE() << c.name << ": a second answer was taken";
    } catch (const StateError& e) {
      EXPECT_STREQ(e.what(), "prompt answered twice") << c.name;
    }
  }
}

TEST(PromptTest, AnchorsAndSteppers) {
  EXPECT_EQ(UndoPrompt().anchor(), PromptAnchor::belowTableCards);
  EXPECT_EQ(TalonPrompt().anchor(), PromptAnchor::belowTableCards);
  EXPECT_EQ(UnhidePrompt(120, 100, false).anchor(), PromptAnchor::belowTableCards);
  EXPECT_EQ(ContinuePrompt(PromptAnchor::belowBanner).anchor(), PromptAnchor::belowBanner);
  EXPECT_EQ(ClaimPrompt().anchor(), std::nullopt);
  // The stepper starts at the minimum, 105, and not at the last argument, 100.
  EXPECT_EQ(BidPrompt(false, false, 105, 140, 100).value().value(), 105);
  // Without a third argument the contract stepper starts at the first, 100; with one it starts
  // there, as the next line shows with 120.
  EXPECT_EQ(ContractPrompt(100, 140).value().value(), 100);
  EXPECT_EQ(ContractPrompt(100, 140, 120).value().value(), 120);
  // A give-up after an answer leaves the flag alone.
  ContractPrompt kept(100, 140, {}, true);
  kept.keepContract();
  EXPECT_THROW(kept.giveUp(), StateError);
  // A flag set before the throw would turn the kept contract into one given up.
  EXPECT_FALSE(kept.gaveUp());
}

// What a shown prompt's caller received.
template <typename T>
struct Received {
  // True after a value or an error alike; false means the caller is still waiting.
  bool done = false;
  // The stored type replaces T so that the optional can also be formed for a void answer.
  std::optional<detail::StoredType<T>> value;
  std::exception_ptr error;
};

// Turns the outcome of a prompt's task into a record the test can read. The coroutine shares
// ownership of the record, so it stays valid whichever of the two lets go first. An exception is
// kept in the record and does not leave the coroutine.
template <typename T>
Task<void> receive(Task<T> task, std::shared_ptr<Received<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value.emplace();
    } else {
      out->value.emplace(co_await task);
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  // Set last, so that whoever sees it true finds the value or the error already in place.
  out->done = true;
}

class TablePromptsTest : public ::testing::Test {
 protected:
  // The hooks capture this and read the members when called, not when built, so a change made
  // during a wait counts as soon as the wait resumes.
  TablePromptsTest()
      : prompts_(scheduler_, overlays_,
                 {.loaded = [this] { return loaded_; },
                  .bannerWaiter = [this]() -> std::optional<Future<void>> {
                    // A completed banner need not be reset: waitForStage stops at a completed
                    // waiter just as it does at none.
                    if (!banner_) return std::nullopt;
                    return banner_->future();
                  },
                  .promptGone = [this] { ++gone_; },
                  .answersItself = [this](const Prompt&) { return nobodyThere_; }}) {}

  // T follows from the prompt's answer() type. A call that passes a lambda as the action must name
  // P, as in show<BidPrompt>(...), since P cannot be deduced from a lambda through std::function.
  template <typename P, typename T = typename TablePrompts::AnswerOf<
                            decltype(std::declval<P&>().answer())>::type>
  std::shared_ptr<Received<T>> show(std::shared_ptr<P> prompt, std::optional<Millis> after = {},
                                    std::function<void(P&)> action = {}) {
    auto out = std::make_shared<Received<T>>();
    // The task runs up to its first unfinished wait before spawn returns, so shown() is meaningful
    // straight after show().
    scope_.spawn(receive<T>(prompts_.showPrompt(prompt, after, action), out));
    return out;
  }
  bool shown() const { return overlays_.isActive(TablePrompts::kOverlay); }

  // Declaration order matters: prompts_ keeps references to the scheduler and the overlays and
  // cancels its timer in its destructor, so both must outlive it.
  VirtualScheduler scheduler_;
  GameOverlays overlays_;
  bool loaded_ = true;
  std::optional<Completer<void>> banner_;
  int gone_ = 0;
  bool nobodyThere_ = false;
  TablePrompts prompts_;
  // Declared last and so destroyed first, while the prompts_ that its waiting coroutines use still
  // exists.
  TaskScope scope_;
};

TEST_F(TablePromptsTest, ShowsUntilAnsweredThenTakesThePanelAway) {
  auto prompt = std::make_shared<ClaimPrompt>();
  auto out = show(prompt);
  EXPECT_TRUE(shown());
  EXPECT_EQ(prompts_.currentPrompt(), prompt);
  // Answering resumes showPrompt, which hides the panel before it passes the value on.
  prompt->playOn();
  ASSERT_TRUE(out->done);
  // An empty optional does not equal false, so this also proves that an answer arrived.
  EXPECT_EQ(out->value, false);
  EXPECT_FALSE(shown());
  EXPECT_EQ(prompts_.currentPrompt(), nullptr);
  EXPECT_EQ(gone_, 1);
}

TEST_F(TablePromptsTest, AutoAnswerFiresOnlyWhileThePromptIsOpen) {
  auto late = std::make_shared<BidPrompt>(true, false, 130, 120, 120);
  auto out = show<BidPrompt>(late, 1800ms, [](BidPrompt& p) { p.pass(); });
  // The delay runs from the moment the panel shows: 1799 ms leaves it open, and one more reaches
  // 1800.
  scheduler_.advance(1799ms);
  EXPECT_FALSE(out->done);
  scheduler_.advance(1ms);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, AuctionCall::passCall());

  // A tap first: the timer is cancelled, and the automatic answer never raises.
  auto tapped = std::make_shared<UndoPrompt>(1750ms);
  auto kept = show<UndoPrompt>(tapped, 1750ms, [](UndoPrompt& p) { p.accept(); });
  tapped->undo();
  // The tap has already hidden the panel and cleared the current prompt, so there is nothing to
  // answer.
  EXPECT_FALSE(prompts_.answerCurrentAutomatically());
  scheduler_.advance(2s);
  EXPECT_EQ(kept->value, false);
  EXPECT_EQ(kept->error, nullptr);
  // The first timer fired and the second was cancelled once its prompt was answered; neither stays
  // queued.
  EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

TEST_F(TablePromptsTest, AutomaticAnswerThenTimerNeverRaises) {
  auto prompt = std::make_shared<UndoPrompt>(1750ms);
  auto out = show<UndoPrompt>(prompt, 1750ms, [](UndoPrompt& p) { p.accept(); });
  // Both the automatic answer and the timer's action would give true, so this return value is what
  // shows who answered.
  EXPECT_TRUE(prompts_.answerCurrentAutomatically());
  scheduler_.advance(2s);
  EXPECT_EQ(out->value, true);
  EXPECT_EQ(out->error, nullptr);
  EXPECT_FALSE(prompts_.answerCurrentAutomatically());
}

TEST_F(TablePromptsTest, APromptThatShowsWithNobodyThereAnswersItself) {
  // It was waiting for a banner when the player left the seat.
  banner_.emplace();
  auto prompt = std::make_shared<ClaimPrompt>();
  auto out = show(prompt);
  // Set while showPrompt is suspended on the banner: the hook is asked only after the panel shows,
  // so the late change still applies.
  nobodyThere_ = true;
  banner_->complete();
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, true);
  EXPECT_FALSE(shown());
  // The prompt did pass through the overlay: promptGone is called only from hide().
  EXPECT_EQ(gone_, 1);
}

TEST_F(TablePromptsTest, DisposedTableAnswersNothing) {
  // While the auto-pass panel is up.
  auto open = std::make_shared<BidPrompt>(true, false, 130, 120, 120);
  auto first = show<BidPrompt>(open, 1800ms, [](BidPrompt& p) { p.pass(); });
  prompts_.dispose();
  // Well past the 1800 ms delay, which dispose() cancelled.
  scheduler_.advance(5s);
  EXPECT_FALSE(open->answered());
  EXPECT_FALSE(first->done);
  // A prompt asked after disposal never shows and never completes.
  auto later = show(std::make_shared<ClaimPrompt>());
  EXPECT_FALSE(later->done);
  // Disposal does not hide or clear the open prompt, and the later one never replaces it.
  EXPECT_EQ(prompts_.currentPrompt(), open);
}

TEST_F(TablePromptsTest, DisposedWhileHeldNeverShows) {
  auto gate = prompts_.holdPrompts();
  auto out = show(std::make_shared<ClaimPrompt>());
  EXPECT_FALSE(shown());
  prompts_.dispose();
  // Releasing after disposal resumes the waiting prompt, which then finds the table disposed and
  // waits for good. In the opposite order it would show.
  prompts_.releasePrompts();
  EXPECT_FALSE(shown());
  EXPECT_FALSE(out->done);
}

TEST_F(TablePromptsTest, HoldGatesOnceAndThenStaysOpen) {
  auto gate = prompts_.holdPrompts();
  auto prompt = std::make_shared<ContinuePrompt>(PromptAnchor::belowBanner);
  auto out = show(prompt);
  EXPECT_FALSE(shown());
  prompts_.releasePrompts();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(gate.isCompleted());
  // The released hold is kept, not replaced, so asking again returns the same completed future.
  EXPECT_TRUE(prompts_.holdPrompts().isCompleted());
  prompt->acknowledge();
  EXPECT_TRUE(out->done);
  prompts_.releasePrompts();  // a second release does nothing
}

TEST_F(TablePromptsTest, WaitsForEveryTimedBannerBeforeShowing) {
  banner_.emplace();
  auto prompt = std::make_shared<ClaimPrompt>();
  auto out = show(prompt);
  EXPECT_FALSE(shown());
  // The banner is replaced: its waiter completes, and the new banner brings a new waiter.
  auto first = *banner_;
  // The new banner must be in place before the old one completes, because completing it makes
  // waitForStage ask for the next waiter at once. With the old banner still there, the prompt
  // would show.
  banner_.emplace();
  first.complete();
  EXPECT_FALSE(shown());
  banner_->complete();
  EXPECT_TRUE(shown());
  prompt->takeAll();
  EXPECT_EQ(out->value, true);
}

TEST_F(TablePromptsTest, NoBannerWaitBeforeTheGameHasLoaded) {
  // The loaded check comes first in the wait loop, so the banner below is never asked about
  // although it stays open.
  loaded_ = false;
  banner_.emplace();
  auto out = show(std::make_shared<ClaimPrompt>());
  EXPECT_TRUE(shown());
}

}  // namespace
}  // namespace vellisar
