/*
 * Keeps one table game for the screen and decides what the next one starts from. ensureGame builds
 * it from what undo or a rigged redeal left behind, else from the saved game, else from the
 * settings with a seed off the clock. The game reports back through hooks that keep the latest
 * snapshot and rewrite the save after each decision. undo, riggedRedeal and startNewMatch prepare
 * the next start, let the game go and notify last, so that the page calls ensureGame again. Each
 * hook carries the generation it was made under and does nothing once the count has moved on.
 */
#include "app/table_screen_state.h"

#include <chrono>
#include <utility>

#include "base/spawn.h"
#include "game/rigged_deal.h"
#include "l10n/app_strings.h"

namespace vellisar {

MatchRulesKey MatchRulesKey::of(const Agreements& rules, AiDifficulty difficulty) {
  return {rules.toJsonText(), difficulty};
}

// Compares the rules by their JSON text, so two separate records with equal text count as the
// same.
bool MatchRulesKey::differs(AiDifficulty difficulty, const Agreements& rules) const {
  return rules.toJsonText() != rulesJson || difficulty != this->difficulty;
}

namespace {
TableCheatsMaker& cheatsMakerSlot() {
  static TableCheatsMaker maker;
  return maker;
}
}  // namespace

void setTableCheatsMaker(TableCheatsMaker maker) { cheatsMakerSlot() = std::move(maker); }
const TableCheatsMaker& tableCheatsMaker() { return cheatsMakerSlot(); }

TableScreenState::TableScreenState(SettingsStore& settings, SavedMatchStore& savedGames,
                                   Scheduler& scheduler, std::optional<SavedMatch> savedMatch,
                                   GameFactory makeGame, Clock clock)
    : settings_(settings),
      savedGames_(savedGames),
      scheduler_(scheduler),
      savedMatch_(std::move(savedMatch)),
      makeGame_(std::move(makeGame)),
      clock_(std::move(clock)),
      classicLandscapeSeen_(settings.classicLandscape()) {
  // The value is compared because other settings may have changed instead. It is updated before
  // notifying, since a listener may read it through classicLandscapeSeen.
  settingsListener_ = settings_.addListener([this] {
    if (settings_.classicLandscape() == classicLandscapeSeen_) return;
    classicLandscapeSeen_ = settings_.classicLandscape();
    changed_.notify();
  });
}

TableScreenState::~TableScreenState() {
  // The listener captures this, so it has to go before the object does.
  settings_.removeListener(settingsListener_);
  if (cheats_) cheats_->dispose();
  // A view may still hold the game for its last frames; stopped, it saves and asks nothing.
  if (game_) game_->match().stop();
}

int64_t TableScreenState::wallClockMillis() {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Integer division cuts towards zero, so negative times are rounded by hand: -1 microsecond
  // gives -((1 + 999) / 1000) = -1 and -1001 gives -2, where plain division would give 0 and -1.
  return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

TableScreenGame& TableScreenState::ensureGame() {
  if (game_) return *game_;
  // After a restart the saved game the screen was opened with is not used again.
  const SavedMatch* saved = !pendingSeed_ && savedMatch_ ? &*savedMatch_ : nullptr;
  // These three are taken out, not copied, so they shape this one game and no later one.
  std::optional<MatchSnapshot> undoSnapshot = std::exchange(undoSnapshot_, std::nullopt);
  std::optional<std::vector<Decision>> undoDecisions = std::exchange(undoDecisions_, std::nullopt);
  std::optional<Deal> riggedDeal = std::exchange(riggedDeal_, std::nullopt);

  TableMatchSetup setup;
  setup.rules = saved ? saved->rules : settings_.rules();
  setup.difficulty = saved ? saved->difficulty : settings_.aiDifficulty();
  rulesKey_ = MatchRulesKey::of(setup.rules, setup.difficulty);
  if (saved) {
    setup.seed = saved->matchSeed;
  } else {
    // The seed stays pending after use, so an undo or a rigged redeal of a fresh match builds its
    // next game with the same seed.
    if (!pendingSeed_) pendingSeed_ = clock_();
    setup.seed = *pendingSeed_;
  }
  // A snapshot without decisions comes from a rigged redeal. The saved decisions were made on
  // other cards, so the list then stays empty.
  if (undoDecisions) {
    setup.storedDecisions = std::move(*undoDecisions);
  } else if (!undoSnapshot && saved) {
    setup.storedDecisions = saved->decisions;
  }
  if (undoSnapshot) {
    setup.restoreSnapshot = std::move(undoSnapshot);
  } else if (saved) {
    setup.restoreSnapshot = saved->match;
  }

  setup.riggedDeal = std::move(riggedDeal);

  const uint64_t generation = ++generation_;
  const int64_t seed = setup.seed;
  setup.onSnapshot = [this, generation](const MatchSnapshot& snapshot) {
    if (generation == generation_) onMatchSnapshot(snapshot);
  };
  setup.onMatchEnd = [this, generation] {
    if (generation == generation_) onMatchFinished();
  };
  setup.onDecision = [this, generation, seed](const DecisionLog&) {
    if (generation == generation_) saveRunningMatch(seed);
  };
  // A message follows only when the save was discarded as unreplayable; after another failure it
  // is kept.
  setup.onAborted = [this, generation](const std::string& error) {
    if (generation == generation_ &&
        discardUnreplayableSavedMatch(savedGames_, game_->match().replayCursor(), error)) {
      spawn(tellResumeFailed());
    }
  };
  game_ = makeGame_(std::move(setup));
  return *game_;
}

void TableScreenState::saveRunningMatch(int64_t seed) {
  if (!latestSnapshot_ || !game_) return;
  TableMatch& match = game_->match();
  const SavedMatch saved{.matchSeed = seed,
                         .rules = match.setup().rules,
                         .difficulty = rulesKey_.difficulty,
                         .match = *latestSnapshot_,
                         .decisions = match.initDecisionLog().entries()};
  storeSavedMatchText(savedGames_, saved.toJson());
}

void TableScreenState::onMatchSnapshot(const MatchSnapshot& snapshot) {
  latestSnapshot_ = snapshot;
  // game_ is still null while makeGame_ runs; a snapshot that came then would be kept but not
  // written.
  if (game_) saveRunningMatch(game_->match().setup().seed);
}

void TableScreenState::onMatchFinished() { SavedMatch::clear(savedGames_); }

void TableScreenState::undo() {
  if (!game_ || !latestSnapshot_ || !game_->match().canUndo()) return;
  TableMatch& match = game_->match();
  const size_t n = *match.undoPoint();
  std::vector<Decision> kept = match.initDecisionLog().entries();
  // With 6 entries and an undo point of 4 the first 4 stay; the min keeps resize from ever adding
  // blank decisions.
  kept.resize(std::min(n, kept.size()));
  undoSnapshot_ = latestSnapshot_;
  undoDecisions_ = std::move(kept);
  riggedDeal_.reset();
  forgetGame();
  changed_.notify();
}

void TableScreenState::riggedRedeal(int seat) {
  if (!latestSnapshot_) return;
  undoSnapshot_ = latestSnapshot_;
  undoDecisions_.reset();
  riggedDeal_ = vellisar::riggedDeal(seat);
  forgetGame();
  changed_.notify();
}

void TableScreenState::ensureCheats() {
  if (cheats_ || !game_ || !tableCheatsMaker()) return;
  cheats_ = tableCheatsMaker()(*game_);
}

Task<void> TableScreenState::openInGameMenu() {
  if (!host_) co_return;
  // The page may close while the menu is up. The coroutine holds only a raw this, so it checks the
  // weak pointer before it touches a member again.
  auto self = weak_from_this();
  Future<std::optional<TableMenuOutcome>> closed = host_->openMenu();
  const std::optional<TableMenuOutcome> outcome = co_await closed;
  if (self.expired()) co_return;
  // A menu closed without a choice gives an empty outcome, which does not equal newGame and goes
  // on to the rules check.
  if (outcome == TableMenuOutcome::newGame) {
    startNewMatch();
    co_return;
  }
  co_await checkRulesChanged();
}

Task<void> TableScreenState::checkRulesChanged() {
  // For a resumed game the key holds the saved rules, so settings that differ from the save count
  // as a change too.
  if (!rulesKey_.differs(settings_.aiDifficulty(), settings_.rules()) || !host_) co_return;
  auto self = weak_from_this();
  const AppStrings& texts = AppStrings::current();
  Future<void> read = host_->showMessage(texts.rulesChangedBody(), texts.rulesChangedTitle());
  co_await read;
  if (self.expired()) co_return;
  startNewMatch();
}

Task<void> TableScreenState::tellResumeFailed() {
  if (!host_) co_return;
  auto self = weak_from_this();
  const AppStrings& texts = AppStrings::current();
  Future<void> read = host_->showMessage(texts.resumeFailedBody(), texts.resumeFailedTitle());
  co_await read;
  // The host can be taken away while the message is up, so it is tested again.
  if (self.expired() || !host_) co_return;
  host_->leaveToMainMenu();
}

void TableScreenState::dropGame() {
  if (!game_) return;
  ++generation_;
  game_->match().stop();
}

void TableScreenState::startNewMatch() {
  SavedMatch::clear(savedGames_);
  forgetGame();
  latestSnapshot_.reset();
  undoSnapshot_.reset();
  undoDecisions_.reset();
  riggedDeal_.reset();
  // A pending seed also makes ensureGame pass over savedMatch_, which is never cleared.
  pendingSeed_ = clock_();
  // Comes last, since a listener may build the next game at once.
  changed_.notify();
}

void TableScreenState::forgetGame() {
  if (cheats_) cheats_->dispose();
  cheats_.reset();
  if (!game_) return;
  // The count moves on before the stop, so a hook fired by the stop itself is already ignored.
  ++generation_;
  game_->match().stop();
  // The drop may come from inside the game's own frames (a hook, an answer), which must not
  // destroy themselves.
  std::shared_ptr<TableScreenGame> dropped(std::move(game_));
  scheduler_.post([dropped]() mutable { dropped.reset(); });
}

}  // namespace vellisar
