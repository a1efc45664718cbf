/*
 * Turns prompts, finished hands and finished matches into plain models for panels to draw, and
 * computes the timing curves of the closing screen. A prompt is matched by its dynamic type, and
 * each of its answers becomes a closure that acts on the prompt only while it is still open. Texts
 * are taken from the current strings when a model is built, so a model keeps the language it was
 * built in. Only the action state and the bid stepper hold state over time, and both work through
 * the scheduler they are given.
 */
#include "table/prompt_panel_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "l10n/app_strings.h"
#include "table/game_log.h"

namespace vellisar {

PromptActionState::PromptActionState(Scheduler& scheduler, std::function<void()> action,
                                     std::function<void()> changed)
    : guard_(scheduler, std::move(changed)), action_(std::move(action)) {}

// The guard is asked first, so it learns of each release even when no action is set; the action
// runs only if the guard accepts the release.
void PromptActionState::release() {
  if (guard_.release() && action_) action_();
}

BidStepperState::BidStepperState(Scheduler& scheduler, Points minimum, Points maximum, Points value,
                                 std::function<void(Points)> onChanged)
    : scheduler_(scheduler),
      minimum_(minimum),
      maximum_(maximum),
      current_(value),
      onChanged_(std::move(onChanged)) {
  // With the minimum above the maximum no value is valid, so the minimum is shown and neither
  // direction is open: bounds 130 to 120 show 130.
  if (reversed()) current_ = minimum_;
}

// The pending repeat captures `this`, so it must not outlive the stepper.
BidStepperState::~BidStepperState() { repeat_.cancel(); }

bool BidStepperState::canGoDown() const { return !reversed() && current_ > minimum_; }
bool BidStepperState::canGoUp() const { return !reversed() && current_ < maximum_; }

void BidStepperState::set(Points value) {
  // std::clamp with low above high is undefined; such bounds admit no change at all.
  if (reversed()) return;
  // Clamping comes before the comparison, so a step past a bound is no change and is not reported:
  // at 120 with a maximum of 120, a request for 125 becomes 120 and returns here.
  value = std::clamp(value, minimum_, maximum_);
  if (value == current_) return;
  current_ = value;
  if (onChanged_) onChanged_(value);
}

// Takes over a value without clamping it and without calling `onChanged_`, unlike `set`, so a
// value that comes from outside is not reported back.
void BidStepperState::show(Points value) { current_ = reversed() ? minimum_ : value; }

void BidStepperState::stepBy(int direction) { set(current_ + direction * step); }

// Any earlier hold is ended first, so that two repeats never run side by side. The first step
// happens at once and the next only after `repeatInterval`, so a short tap moves the value by
// exactly one step.
void BidStepperState::holdStart(int direction) {
  holdEnd();
  if (direction < 0 ? !canGoDown() : !canGoUp()) return;
  stepBy(direction);
  repeatLater(direction);
}

void BidStepperState::repeatLater(int direction) {
  // A held button that reached its bound is disabled, and a disabled button holds nothing.
  if (direction < 0 ? !canGoDown() : !canGoUp()) return;
  // Each timer call makes one step and then arms the next, which lets the bound be checked again
  // after each step. `holdEnd` stops the chain by cancelling the call that is pending.
  repeat_ = scheduler_.after(repeatInterval, [this, direction] {
    stepBy(direction);
    repeatLater(direction);
  });
}

void BidStepperState::holdEnd() { repeat_.cancel(); }

namespace {

// The answer, only while the prompt is open: a second tap after an answer does nothing.
template <typename P, typename F>
PanelAnswer answer(std::string id, std::string label, const std::shared_ptr<P>& prompt, F run) {
  // The closure does not keep the prompt alive: once it is gone, a tap does nothing. The lock
  // below holds it for the length of the call, so it cannot vanish while it is being answered.
  std::weak_ptr<P> weak = prompt;
  return {std::move(id), std::move(label), [weak, run] {
            auto p = weak.lock();
            if (p && !p->answered()) run(*p);
          }};
}

// Three shapes come out of the bounds. With a reachable minimum there is a stepper with a bid
// answer, and a pass unless the seat must open. With the minimum above the maximum there is no
// stepper, only a line saying so and a pass. If that pass is automatic, the panel has no answers
// at all.
std::optional<DecisionPanelModel> bidPanel(const std::shared_ptr<BidPrompt>& p) {
  const AppStrings& s = AppStrings::current();
  DecisionPanelModel m;
  m.prompt = p;
  m.id = "bid";
  m.title = s.bidTitle();
  // Passing commits to nothing; a seat that must open declares the least it may.
  m.safeAnswer = p->mustOpen && p->minimum <= p->maximum ? "bid" : "pass";
  if (p->minimum <= p->maximum) {
    if (p->currentHigh > 0) m.lines.push_back(s.bidCurrentHigh(static_cast<int>(p->currentHigh)));
    m.stepper = StepperRange{p->minimum, p->maximum};
    // This pointer comes from the prompt, which `m.prompt` keeps alive for as long as the model
    // exists.
    m.value = &p->value();
    if (!p->mustOpen)
      m.answers.push_back(answer("pass", s.bidPass(), p, [](BidPrompt& b) { b.pass(); }));
    // The value is read when the button is tapped, not when the model is built, so the stepper's
    // latest value is what gets bid.
    m.answers.push_back(
        answer("bid", s.bidBid(), p, [](BidPrompt& b) { b.bid(b.value().value()); }));
  } else {
    m.lines.push_back(s.bidCannotReach(static_cast<int>(p->minimum)));
    if (!p->autoPass)
      m.answers.push_back(answer("pass", s.bidPass(), p, [](BidPrompt& b) { b.pass(); }));
  }
  return m;
}

std::optional<DecisionPanelModel> contractPanel(const std::shared_ptr<ContractPrompt>& p) {
  const AppStrings& s = AppStrings::current();
  DecisionPanelModel m;
  m.prompt = p;
  m.id = "contract";
  m.title = s.bidTitleFinal();
  // The stepper starts from the floor, not from the contract that was won: a contract of 100 with
  // a floor of 120 shows this line and offers 120 upwards.
  if (p->contract < p->floor) m.lines.push_back(s.raiseBarrelFloor(static_cast<int>(p->floor)));
  m.stepper = StepperRange{p->floor, p->maximum};
  m.value = &p->value();
  if (p->canGiveUp)
    m.answers.push_back(answer("give-up", s.bidPass(), p, [](ContractPrompt& c) { c.giveUp(); }));
  // The value starts at the least the contract may be: OK keeps what was won (or takes the
  // barrel's floor), where giving up would lose the hand.
  m.safeAnswer = "ok";
  m.answers.push_back(answer("ok", s.bidFinal(), p, [](ContractPrompt& c) {
    const Points chosen = c.value().value();
    // Only a value above the won contract counts as a raise. With a contract of 100 and a floor of
    // 120, OK at 120 raises to 120; with a contract of 120, the same tap keeps it.
    if (chosen > c.contract) {
      c.raiseTo(chosen);
    } else {
      c.keepContract();
    }
  }));
  return m;
}

}  // namespace

// Uses one joint sentence when the declarer does not gain and both opponents gain the same
// positive amount; otherwise each seat gets its own. With the declarer in seat 0, changes of -120,
// 60, 60 give the joint text with 120 and 60, while -120, 60, 0 give three sentences. Losses are
// passed as positive numbers because the chosen text already tells the direction.
std::string giveUpCostText(const PlayOrGiveUpPrompt& prompt,
                           const std::vector<std::string>& seatNames) {
  const AppStrings& s = AppStrings::current();
  const int declarer = prompt.declarerSeat;
  std::vector<int> opponents;
  for (int seat = 0; seat < 3; ++seat)
    if (seat != declarer) opponents.push_back(seat);
  auto change = [&](int seat) {
    // A declarer outside 0 to 2 counts as no change instead of reading past the list.
    return seat >= 0 && seat < 3 ? static_cast<int>(prompt.changes[static_cast<size_t>(seat)]) : 0;
  };
  const int own = change(declarer);
  const int first = change(opponents[0]);
  if (own <= 0 && first > 0 && change(opponents[1]) == first)
    return own == 0 ? s.giveUpCostsNothing(first) : s.giveUpCost(-own, first);
  std::string text = own < 0    ? s.giveUpYouLose(-own)
                     : own == 0 ? s.giveUpCostsYouNothing()
                                : s.giveUpYouGain(own);
  for (int seat : opponents) {
    const std::string name = seatNameOf(seatNames, seat);
    const int gain = change(seat);
    text += " ";
    text += gain > 0    ? s.giveUpOpponentGets(name, gain)
            : gain == 0 ? s.giveUpOpponentGetsNothing(name)
                        : s.giveUpOpponentLoses(name, -gain);
  }
  return text;
}

// The casts are tried in turn. Bid and contract prompts return early with a complete model; the
// others fill `m` and get their prompt at the end, so a new branch need not set it. A null prompt
// fails every cast and, like an unknown type, yields no model. `seatNames` matters only to the
// cost text of giving up.
std::optional<DecisionPanelModel> decisionPanelModel(const std::shared_ptr<Prompt>& prompt,
                                                     bool shortScreen,
                                                     const std::vector<std::string>& seatNames) {
  const AppStrings& s = AppStrings::current();
  if (auto p = std::dynamic_pointer_cast<BidPrompt>(prompt)) return bidPanel(p);
  if (auto p = std::dynamic_pointer_cast<ContractPrompt>(prompt)) return contractPanel(p);
  DecisionPanelModel m;
  if (auto p = std::dynamic_pointer_cast<HiddenGamePrompt>(prompt)) {
    m.id = "hidden-game";
    m.title = s.hiddenTitle();
    m.lines.push_back(s.hiddenExplain(static_cast<int>(p->contract)));
    m.safeAnswer = "decline";
    m.answers.push_back(
        answer("decline", s.hiddenNo(), p, [](HiddenGamePrompt& h) { h.decline(); }));
    m.answers.push_back(
        answer("play-dark", s.hiddenYes(), p, [](HiddenGamePrompt& h) { h.playDark(); }));
  } else if (auto p = std::dynamic_pointer_cast<UnhidePrompt>(prompt)) {
    m.id = "unhide";
    m.framed = false;
    const int after = static_cast<int>(p->contractAfter);
    m.warning = p->auctionReopens ? s.unhideWarnsReopen(after) : s.unhideWarns(after);
    m.safeAnswer = "stay-dark";
    m.answers.push_back(
        answer("back-out", s.unhideBackOut(), p, [](UnhidePrompt& u) { u.backOut(); }));
    m.answers.push_back(answer("stay-dark", s.unhideStayDark(static_cast<int>(p->darkContract)), p,
                               [](UnhidePrompt& u) { u.stayDark(); }));
    m.width = 320;
  } else if (auto p = std::dynamic_pointer_cast<TalonPrompt>(prompt)) {
    m.id = "talon";
    m.framed = false;
    m.answers.push_back(answer("ok", s.commonOk(), p, [](TalonPrompt& t) { t.acknowledge(); }));
    m.width = 180;
  } else if (auto p = std::dynamic_pointer_cast<ContinuePrompt>(prompt)) {
    m.id = "continue";
    m.framed = false;
    m.answers.push_back(answer("ok", s.commonOk(), p, [](ContinuePrompt& c) { c.acknowledge(); }));
    m.width = 140;
  } else if (auto p = std::dynamic_pointer_cast<UndoPrompt>(prompt)) {
    m.id = "undo";
    m.framed = false;
    m.answers.push_back(answer("undo", s.commonUndo(), p, [](UndoPrompt& u) { u.undo(); }));
    // When the prompt accepts by itself, the model carries a countdown in place of an OK answer,
    // leaving undo as the only button.
    if (p->autoAcceptAfter) {
      m.countdown = kUndoCountdown;
      m.answersInColumn = true;
      m.width = 160;
    } else {
      m.answers.push_back(answer("ok", s.commonOk(), p, [](UndoPrompt& u) { u.accept(); }));
    }
  } else if (auto p = std::dynamic_pointer_cast<AuctionResultPrompt>(prompt)) {
    m.id = "auction-result";
    m.title = p->winnerIsYou                            ? s.auctionYouWon()
              : p->winnerGender == NameGender::feminine ? s.auctionWonByFeminine(p->winnerName)
                                                        : s.auctionWonBy(p->winnerName);
    m.emphasis = s.auctionContract(static_cast<int>(p->contract));
    m.answers.push_back(
        answer("ok", s.commonOk(), p, [](AuctionResultPrompt& a) { a.acknowledge(); }));
  } else if (auto p = std::dynamic_pointer_cast<ClaimPrompt>(prompt)) {
    m.id = "claim";
    m.title = s.claimAskTitle();
    m.lines.push_back(s.claimAskBody());
    m.safeAnswer = "play-on";
    m.answers.push_back(answer("play-on", s.claimPlayOn(), p, [](ClaimPrompt& c) { c.playOn(); }));
    m.answers.push_back(
        answer("take-all", s.claimTakeAll(), p, [](ClaimPrompt& c) { c.takeAll(); }));
  } else if (auto p = std::dynamic_pointer_cast<ClaimShownPrompt>(prompt)) {
    m.id = "claim-shown";
    m.title = s.claimByTitle(p->claimerName);
    m.lines.push_back(s.claimByBody());
    for (Card c : p->cards)
      m.chips.push_back(
          {chipRankLabel(c.rank), c.suit, c.suit == Suit::hearts || c.suit == Suit::diamonds});
    m.answers.push_back(
        answer("ok", s.commonOk(), p, [](ClaimShownPrompt& c) { c.acknowledge(); }));
  } else if (auto p = std::dynamic_pointer_cast<PlayOrGiveUpPrompt>(prompt)) {
    m.id = "play-or-give-up";
    m.title = s.auctionPlayOrGiveUp();
    m.costs.push_back({s.giveUpCostTitle(), giveUpCostText(*p, seatNames)});
    m.costs.push_back({s.playOnCostTitle(), s.playOnCost(static_cast<int>(p->contract))});
    // Side by side, the two costs need less height but more width, hence the 560 against 340
    // below.
    m.costsSideBySide = shortScreen;
    m.safeAnswer = "play";
    m.answers.push_back(
        answer("give-up", s.bidDistribute(), p, [](PlayOrGiveUpPrompt& g) { g.giveUp(); }));
    m.answers.push_back(
        answer("play", s.auctionPlay(), p, [](PlayOrGiveUpPrompt& g) { g.play(); }));
    m.width = shortScreen ? 560 : 340;
  } else {
    return std::nullopt;
  }
  m.prompt = prompt;
  return m;
}

// Picks the entry at position `rankOrder(rank)`, counted from 0, out of a comma-separated list. In
// a list "a,b,c", order 1 moves `start` to 2 and cuts "b". For the last entry no comma follows,
// and the huge length that results makes `substr` run to the end. A list with too few entries
// falls back to `rankLabel`.
std::string chipRankLabel(Rank rank) {
  const std::string ranks = AppStrings::current().logRanks();
  size_t start = 0;
  for (int i = 0; i < rankOrder(rank); ++i) {
    start = ranks.find(',', start);
    if (start == std::string::npos) return std::string(rankLabel(rank));
    ++start;
  }
  return ranks.substr(start, ranks.find(',', start) - start);
}

// An unknown seat or a list that is too short gives an empty name, so callers may pass a seat
// unchecked.
std::string seatNameOf(const std::vector<std::string>& seatNames, int seat) {
  if (seat < 0 || seat > 2 || static_cast<size_t>(seat) >= seatNames.size()) return {};
  return seatNames[static_cast<size_t>(seat)];
}

// The minus comes from the number itself and zero gets no sign: 5 gives "+5", 0 gives "0", -5
// gives "-5".
std::string signedDelta(Points delta) { return (delta >= 1 ? "+" : "") + std::to_string(delta); }

namespace {

// Null stands for a seat without an entry, which lets summaries carry shorter lists. The pointer
// refers into the list and is valid only while the list stays unchanged.
template <typename T>
const T* entryOf(const std::vector<T>& list, int seat) {
  return seat >= 0 && static_cast<size_t>(seat) < list.size() ? &list[static_cast<size_t>(seat)]
                                                              : nullptr;
}

std::optional<std::string> noteOf(ScoreEvent event, NameGender gender) {
  if (event == ScoreEvent::none) return std::nullopt;
  return roundNoteText(AppStrings::current(), event, gender);
}

}  // namespace

// Compact rows join the two texts only when both are present; a single one takes one line in
// either mode.
std::vector<std::string> BreakdownRow::smallLines(bool compact) const {
  std::vector<std::string> out;
  if (compact && breakdown && note) {
    out.push_back(*breakdown + "  ·  " + *note);
    return out;
  }
  if (breakdown) out.push_back(*breakdown);
  if (note) out.push_back(*note);
  return out;
}

RoundOverModel roundOverModel(const RoundSummary& summary,
                              const std::vector<std::string>& seatNames,
                              const SeatGenders& seatGenders) {
  const AppStrings& s = AppStrings::current();
  RoundOverModel m;
  const bool you = summary.declarerSeat == 0;
  const bool feminine = isFeminineSeat(seatGenders, summary.declarerSeat);
  const std::string declarer = seatNameOf(seatNames, summary.declarerSeat);
  // Checked before `madeContract`, so a distributed hand is never reported as made or failed.
  if (summary.distributed) {
    m.icon = "distr";
    m.headline = you        ? s.roundYouDistributed()
                 : feminine ? s.roundDistributedFeminine(declarer)
                            : s.roundDistributed(declarer);
  } else if (summary.madeContract) {
    m.icon = "complete";
    m.headline =
        you ? s.roundYouMade() : (feminine ? s.roundMadeFeminine(declarer) : s.roundMade(declarer));
  } else {
    m.icon = "failed";
    m.headline = you ? s.roundYouFailed()
                     : (feminine ? s.roundFailedFeminine(declarer) : s.roundFailed(declarer));
  }
  const int contract = static_cast<int>(summary.contract);
  m.contractLine =
      summary.goldenDouble ? s.roundContractDoubled(contract) : s.roundContract(contract);
  // Points are shown for all seats or for none: if either list differs in length from the deltas,
  // no row gets a breakdown.
  const bool withBreakdown = summary.trickPoints.size() == summary.deltas.size() &&
                             summary.marriagePoints.size() == summary.deltas.size();
  for (int seat = 0; seat < 3; ++seat) {
    BreakdownRow row;
    row.name = seatNameOf(seatNames, seat);
    row.isDeclarer = seat == summary.declarerSeat;
    const Points* tricks = entryOf(summary.trickPoints, seat);
    const Points* marriages = entryOf(summary.marriagePoints, seat);
    if (withBreakdown && tricks && marriages)
      row.breakdown = s.roundBreakdown(static_cast<int>(*tricks), static_cast<int>(*marriages),
                                       static_cast<int>(*tricks + *marriages));
    if (const ScoreEvent* event = entryOf(summary.scoreEvents, seat))
      row.note = noteOf(*event, seatGenders[static_cast<size_t>(seat)]);
    // A missing delta or score leaves its field at the default, and the row is still added, so
    // there are three rows whatever the summary holds.
    if (const Points* delta = entryOf(summary.deltas, seat)) {
      row.delta = signedDelta(*delta);
      row.deltaNegative = *delta < 0;
    }
    if (const Points* score = entryOf(summary.scoresAfter, seat))
      row.score = std::to_string(*score);
    m.rows.push_back(std::move(row));
  }
  return m;
}

std::string gameOverHeadline(const MatchSummary& summary,
                             const std::vector<std::string>& seatNames) {
  const AppStrings& s = AppStrings::current();
  if (!summary.winner) return s.gameOverNoWinner();
  if (*summary.winner == 0) return s.gameOverYouWin();
  return s.gameOverYouLose(seatNameOf(seatNames, *summary.winner));
}

std::vector<StandingsRow> finalStandings(const MatchSummary& summary,
                                         const std::vector<std::string>& seatNames) {
  std::vector<StandingsRow> rows;
  for (int seat = 0; seat < 3; ++seat) {
    StandingsRow row;
    row.seat = seat;
    row.name = seatNameOf(seatNames, seat);
    if (const Points* score = entryOf(summary.finalScores, seat)) row.score = *score;
    // An empty winner equals no seat, so a match without a winner marks no row.
    row.isWinner = summary.winner == seat;
    rows.push_back(std::move(row));
  }
  // Highest score first, with seats without a score at the end. Being stable, the sort leaves
  // equal scores in seat order. Scores of 300, none and 1000 for seats 0 to 2 give the order 2, 0,
  // 1.
  std::stable_sort(rows.begin(), rows.end(), [](const StandingsRow& a, const StandingsRow& b) {
    if (a.score.has_value() != b.score.has_value()) return a.score.has_value();
    return a.score && *a.score > *b.score;
  });
  // Places count from 0, and equal scores still get different places.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].place = static_cast<int>(i);
  return rows;
}

// Either a large width or a landscape shape is enough: 600 by 500 is wide, 600 by 800 is not.
bool gameOverIsWide(double width, double height) { return width >= 720 || width > height; }

namespace {

// A cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), solved for x.
double cubicBezier(double x1, double y1, double x2, double y2, double t) {
  // One coordinate of the curve at parameter `u`. The end points 0 and 1 are built into the
  // formula, so only the two inner control values are passed.
  auto at = [](double a, double b, double u) {
    return 3 * a * u * (1 - u) * (1 - u) + 3 * b * u * u * (1 - u) + u * u * u;
  };
  double lo = 0, hi = 1;
  // Halving finds the `u` whose x is `t`. It relies on x growing with `u`, which holds while `x1`
  // and `x2` lie within 0 to 1. Forty rounds narrow the range to 2^-40, far finer than a drawn
  // frame can show.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (at(x1, x2, mid) < t ? lo : hi) = mid;
  }
  return at(y1, y2, (lo + hi) / 2);
}

}  // namespace

// The ends are returned directly, so they are exact and a time outside 0 to 1 stays at its nearer
// end.
double easeOutCubic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return cubicBezier(0.215, 0.61, 0.355, 1.0, t);
}

double elasticOut(double t, double period) {
  // The raw formula ends at 1 + 2^-10 * sin(...), a hair off its target.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // A quarter period of shift makes the sine -1 at time 0, so the curve starts at 0 without a
  // jump. It then swings past 1 and settles: with a period of 0.4, time 0.2 gives 2^-2 * 1 + 1 =
  // 1.25. The period must not be zero.
  const double s = period / 4;
  return std::pow(2, -10 * t) * std::sin((t - s) * 2 * std::numbers::pi / period) + 1;
}

double entranceProgress(EntrancePart part, double t) {
  struct Interval {
    double a;
    double b;
  };
  // Indexed by the value of `EntrancePart`, so the order here must follow the enum and each part
  // needs an entry.
  constexpr Interval intervals[] = {{0.1, 0.55}, {0.35, 0.6}, {0.45, 0.7}, {0.6, 0.85}, {0.8, 1.0}};
  const Interval i = intervals[static_cast<int>(part)];
  // Maps the time of the whole entrance to the part's own progress: for 0.35 to 0.6, time 0.475
  // gives 0.5. A part stays at 0 before its interval and at 1 after it.
  const double p = std::clamp((t - i.a) / (i.b - i.a), 0.0, 1.0);
  return part == EntrancePart::trophy ? elasticOut(p) : easeOutCubic(p);
}

double trophyScale(double t) {
  // The elastic curve overshoots 1 on its way, and the cap limits how far the trophy may grow past
  // its final size.
  return std::clamp(entranceProgress(EntrancePart::trophy, t), 0.0, 1.2);
}

}  // namespace vellisar
