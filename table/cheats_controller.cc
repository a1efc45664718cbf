/*
 * Lets a panel read and rewrite the counters of a running match and finish the current deal on
 * autopilot. A setter copies the match's list, changes one seat, hands the runner an override
 * holding just the touched fields, then refreshes the seat panels and notifies. Passes, bolts and
 * barrel tries are also kept as markers, which the getters prefer to the match's own counts. The
 * hooks given to the game capture the controller, so detach() has to clear them before it goes.
 */
#include "table/cheats_controller.h"

#include <algorithm>
#include <charconv>

#include "game/json_fields.h"
#include "table/table_game.h"

namespace vellisar {

namespace {

// Looks up the runner, view and presenter on each call and keeps none of them, because they can be
// null or appear later. The game itself is held by reference and must outlive the adapter.
class TableGameCheats : public CheatsTarget {
 public:
  explicit TableGameCheats(TableGame& game) : game_(game) {}

  MatchRunner* runner() override { return game_.match().runner(); }
  HumanSeatPlayer* humanSeat() override { return game_.match().humanSeat(); }
  const Agreements& agreements() const override { return game_.match().setup().rules; }
  std::vector<std::string> seatNames() const override {
    const auto names = game_.seatNames();
    return {names.begin(), names.end()};
  }
  // Without a view the peek reads as off, and setting it does nothing.
  bool revealAll() const override { return game_.view() != nullptr && game_.view()->revealAll(); }
  void setRevealAll(bool on) override {
    if (game_.view() != nullptr) game_.view()->setRevealAll(on);
  }
  void setPresenterScore(int seat, Points value) override {
    if (game_.presenter() != nullptr) game_.presenter()->setSeatScore(seat, value);
  }
  void refreshSeatPanels() override { game_.refreshSeatPanels(); }
  void startFastForward() override { game_.startFastForward(); }
  bool answerPendingAutomatically() override { return game_.answerPendingAutomatically(); }
  void setAfterRoundHook(std::function<void()> hook) override {
    game_.setAfterRoundHook(std::move(hook));
  }
  void setRunnerReadyHook(std::function<void()> hook) override {
    game_.match().setRunnerReadyListener(std::move(hook));
  }
  // A reference to the game's pointer, so the controller can compare it as well as overwrite it.
  CheatsController*& cheatsSlot() override { return game_.cheats; }

 private:
  TableGame& game_;
};

bool validSeat(int seat) { return seat >= 0 && seat < 3; }

// An override replaces a whole list, so the other seats are copied along: {120, 45, 300} with seat
// 1 set to 80 gives {120, 80, 300}. The index is not checked here; callers test validSeat first.
std::vector<int64_t> withEntry(const SeatPoints& list, int seat, int64_t value) {
  std::vector<int64_t> copy(list.begin(), list.end());
  copy[seat] = value;
  return copy;
}

}  // namespace

CheatsController::CheatsController(TableGame& game)
    : CheatsController(std::make_unique<TableGameCheats>(game)) {}

CheatsController::CheatsController(std::unique_ptr<CheatsTarget> target)
    : target_(std::move(target)) {
  // Replaces whatever controller held the slot; the earlier one notices this in its detach() and
  // leaves the slot alone.
  target_->cheatsSlot() = this;
  // A panel opened while the match still loads shows the seats as soon as there are any.
  target_->setRunnerReadyHook([this] { refresh(); });
}

CheatsController::~CheatsController() { detach(); }

// Null until the match has a runner; the getters below then answer 0 or false.
MatchState* CheatsController::state() {
  MatchRunner* runner = target_->runner();
  return runner != nullptr ? &runner->state() : nullptr;
}

Points CheatsController::scoreOf(int seat) {
  const MatchState* s = state();
  return s != nullptr && validSeat(seat) ? s->scores[seat] : 0;
}

// Only the exact score counts: if the threshold were 880, both 879 and 881 would answer false.
bool CheatsController::isOnBarrel(int seat) {
  return scoreOf(seat) == target_->agreements().barrelThreshold;
}

// A marker wins even after the match has counted on: set to 2, it still reads 2 when the match
// reaches 3, until forgetOverrides() drops it.
int64_t CheatsController::passesOf(int seat) {
  if (!validSeat(seat)) return 0;
  if (passOverrides_[seat]) return *passOverrides_[seat];
  const MatchState* s = state();
  return s != nullptr ? s->distributionCounts[seat] : 0;
}

int64_t CheatsController::boltsOf(int seat) {
  if (!validSeat(seat)) return 0;
  if (boltOverrides_[seat]) return *boltOverrides_[seat];
  const MatchState* s = state();
  return s != nullptr ? s->boltCounts[seat] : 0;
}

int64_t CheatsController::barrelTriesOf(int seat) {
  if (!validSeat(seat)) return 0;
  if (barrelTryOverrides_[seat]) return *barrelTryOverrides_[seat];
  const MatchState* s = state();
  return s != nullptr ? s->barrelAttempts[seat] : 0;
}

bool CheatsController::goldenDealNext() {
  const MatchState* s = state();
  return s != nullptr && s->goldenRingArmed;
}

// Scores have no marker and no lower limit, so negative values pass through. The presenter keeps
// its own running score and has to be told separately.
void CheatsController::setScore(int seat, Points value) {
  MatchRunner* runner = target_->runner();
  if (runner == nullptr || !validSeat(seat)) return;
  CheatOverrides overrides;
  overrides.scores = withEntry(runner->state().scores, seat, value);
  runner->applyCheatOverrides(overrides);
  target_->setPresenterScore(seat, value);
  refresh();
}

void CheatsController::setPasses(int seat, int64_t value) {
  MatchRunner* runner = target_->runner();
  if (runner == nullptr || !validSeat(seat)) return;
  // Clamped before both uses, so the marker and the match get the same number: -3 is stored as 0
  // in each.
  const int64_t v = std::max<int64_t>(value, 0);
  passOverrides_[seat] = v;
  CheatOverrides overrides;
  overrides.distributionCounts = withEntry(runner->state().distributionCounts, seat, v);
  runner->applyCheatOverrides(overrides);
  refresh();
}

void CheatsController::setBolts(int seat, int64_t value) {
  MatchRunner* runner = target_->runner();
  if (runner == nullptr || !validSeat(seat)) return;
  const int64_t v = std::max<int64_t>(value, 0);
  boltOverrides_[seat] = v;
  CheatOverrides overrides;
  overrides.boltCounts = withEntry(runner->state().boltCounts, seat, v);
  // The total and the run in a row are separate lists in the match; both take the new value.
  overrides.boltsInARow = withEntry(runner->state().boltsInARow, seat, v);
  runner->applyCheatOverrides(overrides);
  refresh();
}

void CheatsController::setBarrelTries(int seat, int64_t value) {
  MatchRunner* runner = target_->runner();
  if (runner == nullptr || !validSeat(seat)) return;
  const int64_t v = std::max<int64_t>(value, 0);
  barrelTryOverrides_[seat] = v;
  CheatOverrides overrides;
  overrides.barrelAttempts = withEntry(runner->state().barrelAttempts, seat, v);
  runner->applyCheatOverrides(overrides);
  refresh();
}

void CheatsController::setGoldenDealNext(bool on) {
  if (MatchRunner* runner = target_->runner()) {
    CheatOverrides overrides;
    overrides.goldenRingArmed = on;
    overrides.handsSinceGoldenCheck = 0;
    runner->applyCheatOverrides(overrides);
  }
  // Runs without a runner too, so listeners read the unchanged state again.
  refresh();
}

void CheatsController::setPeek(bool on) {
  target_->setRevealAll(on);
  // Notifies directly, without redrawing the seat panels as refresh() would.
  if (!disposed_) notify();
}

void CheatsController::forgetOverrides() {
  boltOverrides_ = {};
  passOverrides_ = {};
  barrelTryOverrides_ = {};
  target_->setRevealAll(false);
  refresh();
}

void CheatsController::endRoundNow(ForcedHandEnding ending) {
  MatchRunner* runner = target_->runner();
  HumanSeatPlayer* human = target_->humanSeat();
  // The check for a running autopilot also protects the saved flags: a second call would save the
  // forced `true` values as if they were the player's own.
  if (runner == nullptr || human == nullptr || autopilotRunning_) return;
  autopilotRunning_ = true;
  savedAuctionAutopilot_ = human->auctionAutopilot;
  savedWidowAutopilot_ = human->widowAutopilot;
  // The hook and the forced ending are in place before play speeds up, so the deal cannot finish
  // without them.
  target_->setAfterRoundHook([this] { onNextDeal(); });
  runner->setForcedEnding(ending);
  human->fullAutopilot = true;
  human->auctionAutopilot = true;
  human->widowAutopilot = true;
  target_->startFastForward();
  // Comes after the autopilot flags, for a decision that was already waiting when they were set.
  target_->answerPendingAutomatically();
  if (!disposed_) notify();
}

// Gives the seat back to the player. The hook would run at later deals as well, so it is cleared
// first.
void CheatsController::onNextDeal() {
  // The hook is called through a copy, so clearing it here is safe.
  target_->setAfterRoundHook(nullptr);
  // Looked up again, as the seat may be gone by now; the running flag is cleared either way. Full
  // autopilot goes to false, while the other two return to their saved values.
  if (HumanSeatPlayer* human = target_->humanSeat()) {
    human->fullAutopilot = false;
    human->auctionAutopilot = savedAuctionAutopilot_;
    human->widowAutopilot = savedWidowAutopilot_;
  }
  autopilotRunning_ = false;
  refresh();
}

void CheatsController::refresh() {
  if (disposed_) return;
  target_->refreshSeatPanels();
  notify();
}

void CheatsController::dispose() {
  if (disposed_) return;
  // Sets disposed_ before the notification, so a listener that calls dispose() or refresh() in
  // response returns at once.
  detach();
  // Once, so that what shows the controller (its sheet) lets go of it before it goes.
  notify();
}

void CheatsController::detach() {
  if (disposed_) return;
  disposed_ = true;
  // A successor attached since holds the slot and the runner hook; they are its own.
  if (target_->cheatsSlot() == this) {
    target_->cheatsSlot() = nullptr;
    target_->setRunnerReadyHook(nullptr);
  }
  // A hook left for the next deal must not reach a controller that is gone.
  if (autopilotRunning_) target_->setAfterRoundHook(nullptr);
}

// Reads the sign by hand and the digits as an unsigned magnitude, because the lowest 64-bit value
// has no positive counterpart. " -12 " gives -12, while "-", "+-5", "- 5" and "1.5" give none.
std::optional<int64_t> parseCheatsNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Digits too long even for 64 unsigned bits end here with a range error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus sign.
  if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
  // Negating that magnitude as a signed number would overflow, so it is returned as a constant.
  if (negative) return magnitude == kMax + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

void submitCheatsNumber(std::string_view text, std::optional<int64_t> minimum,
                        const std::function<void(int64_t)>& onChange) {
  std::optional<int64_t> value = parseCheatsNumber(text);
  if (!value) return;
  // The match and its saved game take no total or counter beyond this.
  value = std::clamp(*value, -kMaxStoredMagnitude, kMaxStoredMagnitude);
  // Applied after the clamp, so with a minimum of 0 the text "-7" reaches onChange as 0 and is not
  // dropped.
  if (minimum && *value < *minimum) value = minimum;
  onChange(*value);
}

}  // namespace vellisar
