#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/notifier.h"
#include "game/agreements.h"
#include "game/deal_controller.h"
#include "game/match_runner.h"
#include "players/human_seat_player.h"

namespace vellisar {

class CheatsController;
class TableGame;

// What the developer panel changes of a single-player table game; TableGame's adapter is the
// one of the application, tests give fakes.
class CheatsTarget {
 public:
  virtual ~CheatsTarget() = default;

  // Null until the match is set up.
  virtual MatchRunner* runner() = 0;
  virtual HumanSeatPlayer* humanSeat() = 0;
  virtual const Agreements& agreements() const = 0;
  virtual std::vector<std::string> seatNames() const = 0;
  virtual bool revealAll() const = 0;
  virtual void setRevealAll(bool on) = 0;
  // The presenter's running score and score at the deal's start of the seat.
  virtual void setPresenterScore(int seat, Points value) = 0;
  virtual void refreshSeatPanels() = 0;
  virtual void startFastForward() = 0;
  virtual bool answerPendingAutomatically() = 0;
  // Runs at the next deal start and on every one after, until replaced; null clears it.
  virtual void setAfterRoundHook(std::function<void()> hook) = 0;
  // Runs once the match's runner is there, when it was not yet; null clears it.
  virtual void setRunnerReadyHook(std::function<void()> hook) = 0;
  // The game's slot for its controller, which the seat panels read.
  virtual CheatsController*& cheatsSlot() = 0;
};

// The developer panel's controller over one table game: reads and writes the match's per-seat
// counters, keeps the markers it set for the seat panels, and can end the deal on autopilot.
// Creating it attaches it to the game; dispose() detaches it. It notifies on its own changes and
// when the match's runner appears.
class CheatsController : public Notifier {
 public:
  using Overrides = std::array<std::optional<int64_t>, 3>;

  explicit CheatsController(TableGame& game);
  explicit CheatsController(std::unique_ptr<CheatsTarget> target);
  ~CheatsController() override;

  CheatsTarget& target() { return *target_; }
  bool hasRunner() { return target_->runner() != nullptr; }

  Points scoreOf(int seat);
  bool isOnBarrel(int seat);
  int64_t passesOf(int seat);
  int64_t boltsOf(int seat);
  int64_t barrelTriesOf(int seat);
  bool goldenDealNext();
  bool peeking() const { return target_->revealAll(); }
  const Overrides& boltOverrides() const { return boltOverrides_; }
  const Overrides& passOverrides() const { return passOverrides_; }
  const Overrides& barrelTryOverrides() const { return barrelTryOverrides_; }
  bool autopilotRunning() const { return autopilotRunning_; }

  void setScore(int seat, Points value);
  // Counters never go below 0.
  void setPasses(int seat, int64_t value);
  void setBolts(int seat, int64_t value);
  void setBarrelTries(int seat, int64_t value);
  void setGoldenDealNext(bool on);
  void setPeek(bool on);
  // Drops the three kinds of markers and the peek; the match keeps what was written into it.
  void forgetOverrides();
  // Plays the rest of the deal on autopilot in fast-forward and scores it as `ending`; ignored
  // without a runner or human seat and while one runs. The human seat is given back at the
  // next deal start.
  void endRoundNow(ForcedHandEnding ending);

  void refresh();
  // Detaches from the game (when it still holds this controller) and ends the notifications
  // with a last one, for the dispose itself.
  void dispose();
  bool disposed() const { return disposed_; }

 private:
  MatchState* state();
  void onNextDeal();
  // Dispose without the last notification: a controller going out of scope tells nobody.
  void detach();

  std::unique_ptr<CheatsTarget> target_;
  Overrides boltOverrides_{};
  Overrides passOverrides_{};
  Overrides barrelTryOverrides_{};
  bool autopilotRunning_ = false;
  bool savedAuctionAutopilot_ = false;
  bool savedWidowAutopilot_ = false;
  bool disposed_ = false;
};

// A typed number of the panel: trimmed, an optional sign and decimal digits that fit in 64 bits;
// anything else gives none.
std::optional<int64_t> parseCheatsNumber(std::string_view text);
// A submitted number field: a whole number, kept within +-kMaxStoredMagnitude and raised to
// `minimum` when below it, goes to `onChange`; any other text does nothing.
void submitCheatsNumber(std::string_view text, std::optional<int64_t> minimum,
                        const std::function<void(int64_t)>& onChange);

}  // namespace vellisar
