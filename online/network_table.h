#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/future.h"
#include "game/card.h"
#include "game/decision_requests.h"
#include "game/hand_record.h"
#include "game/human_seat_questions.h"
#include "game/match_presenter.h"

namespace vellisar {

// The zone numbers of the table view: 0 to 2 are the seats' hands, 101 the widow.
inline constexpr int kNetworkWidowZone = 101;

// One card sprite as the driver sees it: its card and where it lies.
struct CardSlot {
  Card card;
  int zone = 0;
  int order = 0;
  bool operator==(const CardSlot&) const = default;
};

// What the network match driver needs of the table of an online match. The table game in network
// mode implements it; tests use a fake. All seats are local seats.
class NetworkTable {
 public:
  virtual ~NetworkTable() = default;

  // The table's asks for seat 0.
  virtual HumanSeatQuestions& questions() = 0;
  virtual MatchPresenter& presenter() = 0;
  // The presenter's own fast-forward, apart from the settings' run-time flag.
  virtual void setPresenterFastForward(bool on) = 0;
  // Overwrites the presenter's running scores alone; its deal-start scores stay.
  virtual void setPresenterRunningScores(const std::array<Points, 3>& scores) = 0;
  // Forgets the card whose move the player's tap already started.
  virtual void clearPreMovedCard() = 0;

  // Every card sprite, in the view's sprite order.
  virtual std::vector<CardSlot> cardSlots() const = 0;
  // Exchanges zone and order of the two cards' sprites and lays the view out again; nothing when
  // they are the same card.
  virtual void swapCardSlots(Card a, Card b) = 0;

  virtual std::array<std::string, 3>& seatNames() = 0;
  // The text shown on the felt for a seat.
  virtual std::string tableSeatLabel(int seat) const = 0;
  virtual void setSeatName(int seat, const std::string& text) = 0;
  virtual void highlightSeat(std::optional<int> seat) = 0;

  // The hand history of a table without a runner.
  virtual std::vector<HandRecord>& ownHistory() = 0;
  virtual void setMatchResult(MatchResult result) = 0;

  // Completes when the table has loaded; already complete after that.
  virtual Future<void> loaded() const = 0;
  virtual bool isLoaded() const = 0;
};

}  // namespace vellisar
