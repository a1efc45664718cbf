#pragma once
// What the prompt panels show and answer, without the toolkit: the widgets of
// table/prompt_widgets.h and table/prompt_panels.h only draw these.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tap_debounce.h"
#include "base/scheduler.h"
#include "game/card.h"
#include "game/decision_requests.h"
#include "l10n/name_gender.h"
#include "table/panel_placement.h"
#include "table/prompts.h"
#include "table/table_summaries.h"

namespace vellisar {

// The tap guard of an answer button: no tap in its first 500 ms on screen nor within 500 ms of
// the tap it took, and only a press made while ready can end in a tap. Destroying it cancels
// the timer.
class PromptActionState {
 public:
  static constexpr Millis readyDelay = TapDebounce::coolDownTime;

  // The timer starts at once: make the state when the button first shows.
  PromptActionState(Scheduler& scheduler, std::function<void()> action,
                    std::function<void()> changed = {});

  bool ready() const { return guard_.tapEnabled(); }
  bool pressed() const { return guard_.pressed(); }

  void press() { guard_.press(); }
  void cancel() { guard_.cancel(); }
  // Runs the action when the tap counts.
  void release();

 private:
  TapDebounce guard_;
  std::function<void()> action_;
};

// The value row of the bid panels: « and – go down, + and » up, in steps of 5. A hold of – or +
// repeats the step every 100 ms until it ends or the value reaches its bound. Bounds that are
// reversed (a floor above what the hand backs) leave the value at the minimum with every
// button disabled.
class BidStepperState {
 public:
  static constexpr Points step = 5;
  static constexpr Millis repeatInterval{100};

  BidStepperState(Scheduler& scheduler, Points minimum, Points maximum, Points value,
                  std::function<void(Points)> onChanged);
  BidStepperState(const BidStepperState&) = delete;
  BidStepperState& operator=(const BidStepperState&) = delete;
  ~BidStepperState();

  Points minimum() const { return minimum_; }
  Points maximum() const { return maximum_; }
  Points current() const { return current_; }
  bool canGoDown() const;
  bool canGoUp() const;
  bool holding() const { return repeat_.isActive(); }

  // Clamped to the bounds; onChanged hears only a real change.
  void set(Points value);
  void toMinimum() { set(minimum_); }
  void toMaximum() { set(maximum_); }
  // direction -1 or +1.
  void stepBy(int direction);
  void holdStart(int direction);
  void holdEnd();
  // The value shown from outside (the prompt's own value), with no onChanged.
  void show(Points value);

 private:
  bool reversed() const { return minimum_ > maximum_; }
  void repeatLater(int direction);

  Scheduler& scheduler_;
  Points minimum_;
  Points maximum_;
  Points current_;
  std::function<void(Points)> onChanged_;
  TimerHandle repeat_;
};

// One answer button: its label and what it does. The answer runs only while the prompt is
// still open, so a late second tap is ignored.
struct PanelAnswer {
  std::string id;
  std::string label;
  std::function<void()> run;
};

struct CostBoxText {
  std::string heading;
  std::string text;
};

struct CardChipText {
  std::string label;
  Suit suit;
  bool red;
};

struct StepperRange {
  Points minimum;
  Points maximum;
};

// How a decision panel looks: the framed ones use title, lines, stepper and the other body
// parts; the frameless ones only the warning box, the answers and the countdown.
struct DecisionPanelModel {
  // The panel holds its prompt: the stepper's value lives in it.
  std::shared_ptr<Prompt> prompt;
  std::string id;
  bool framed = true;
  std::string title;
  std::vector<std::string> lines;
  std::optional<std::string> emphasis;
  std::optional<std::string> warning;
  std::optional<StepperRange> stepper;
  // The observable the stepper shows and changes (the prompt's).
  Observable<Points>* value = nullptr;
  std::vector<CostBoxText> costs;
  bool costsSideBySide = false;
  std::vector<CardChipText> chips;
  // The timed undo's bar, emptying over this time.
  std::optional<Millis> countdown;
  std::vector<PanelAnswer> answers;
  // The id of the answer that commits least, which takes the first focus so that one Return
  // gives nothing up and changes no value (a stepper's buttons come later in Tab order). Empty:
  // the first control.
  std::string safeAnswer;
  // Frameless panels stack their answers in a column when set, else a row.
  bool answersInColumn = false;
  double width = 300;
};

// The countdown bar of the timed undo.
inline constexpr Millis kUndoCountdown{1750};

// The decision panel of a prompt; none for the round-over and game-over prompts. The seat names
// are those the give-up costs speak of.
std::optional<DecisionPanelModel> decisionPanelModel(
    const std::shared_ptr<Prompt>& prompt, bool shortScreen,
    const std::vector<std::string>& seatNames = {});

// What the give-up box says: the declarer's change, then what each opponent gets; one sentence
// for both opponents when they get the same amount.
std::string giveUpCostText(const PlayOrGiveUpPrompt& prompt,
                           const std::vector<std::string>& seatNames);

// The rank label of a card chip in the current language (the message logRanks split at ",").
std::string chipRankLabel(Rank rank);

// The name of a seat, empty for a seat the list does not hold.
std::string seatNameOf(const std::vector<std::string>& seatNames, int seat);

// "+120", "0", "-240".
std::string signedDelta(Points delta);

struct BreakdownRow {
  std::string name;
  bool isDeclarer = false;
  std::optional<std::string> breakdown;
  std::optional<std::string> note;
  // Empty when the summary holds no entry for the seat.
  std::string delta;
  bool deltaNegative = false;
  std::string score;
  // The small lines under the name: one joined line when compact.
  std::vector<std::string> smallLines(bool compact) const;
};

struct RoundOverModel {
  std::string icon;
  std::string headline;
  std::string contractLine;
  std::vector<BreakdownRow> rows;
};

RoundOverModel roundOverModel(const RoundSummary& summary,
                              const std::vector<std::string>& seatNames,
                              const SeatGenders& seatGenders = {});

struct StandingsRow {
  int place = 0;
  int seat = 0;
  std::string name;
  // None when the summary holds no score for the seat.
  std::optional<Points> score;
  bool isWinner = false;
};

std::string gameOverHeadline(const MatchSummary& summary,
                             const std::vector<std::string>& seatNames);
// Seats 0 to 2 by final score, highest first, equal scores in seat order; a seat without a
// score comes last.
std::vector<StandingsRow> finalStandings(const MatchSummary& summary,
                                         const std::vector<std::string>& seatNames);
// Two columns when the area is at least 720 wide or wider than high.
bool gameOverIsWide(double width, double height);

// The curves of the game-over entrance; each is exactly 0 at 0 and 1 at 1.
double easeOutCubic(double t);
double elasticOut(double t, double period = 0.4);

// The game-over entrance (t from 0 to 1 over 1400 ms) as each part sees it.
inline constexpr Millis kGameOverEntrance{1400};
enum class EntrancePart { trophy, title, headline, standings, actions };
double entranceProgress(EntrancePart part, double t);
// The trophy's scale, within [0, 1.2].
double trophyScale(double t);

}  // namespace vellisar
