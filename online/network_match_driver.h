#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/spawn.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/card.h"
#include "game/trick.h"
#include "online/client_messages.h"
#include "online/network_table.h"
#include "online/seat_rotation.h"
#include "online/server_messages.h"

namespace vellisar {

class GameClient;

// Plays one online match on a network table: it handles the server's messages strictly one after
// another, shows every event through the table's presenter, asks the player for every decision
// through the table's asks and sends the answers back. Opponents' cards are dealt as face-down
// placeholders and swapped for the real card when the server reveals one. Every seat it hands to
// the table is a local seat (the player at 0).
//
// It belongs to the screen that owns the table and the client, and must be dropped before them:
// dropping it destroys the queue's waiting step and everything still queued, so nothing resumes
// into a table that is gone. Drop it from the loop, never from inside one of its own steps.
class NetworkMatchDriver {
 public:
  using BotName = std::function<std::string(int localSeat)>;

  NetworkMatchDriver(BotName botName, GameClient& client, NetworkTable& table, int mySeat,
                     Agreements rules);
  NetworkMatchDriver(const NetworkMatchDriver&) = delete;
  NetworkMatchDriver& operator=(const NetworkMatchDriver&) = delete;
  ~NetworkMatchDriver();

  // Appends the message to the queue and returns at once. Nothing is handled before the table
  // has loaded; a failing message is logged and the next one handled.
  void enqueue(ServerMessage message);

  Task<void> handleMessage(ServerMessage message);
  // The request must be rotated to local seats.
  Task<void> answerRequest(ServerRequest request);
  // The event must be rotated to local seats.
  Task<void> applyEvent(GameEvent event);
  Task<void> applyResync(ResyncStartMessage resync);
  Task<void> applySeatNames(RoomStateMessage room);

  int toLocalSeat(int64_t serverSeat) const { return rotation_.toLocal(serverSeat); }

  // Seat 0 holds the hand, seats 1 and 2 and the widow the rest of the deck in its order.
  // Raises ProtocolException unless the hand is seven distinct cards.
  static Deal buildPlaceholderDeal(const std::vector<Card>& hand);
  // Swaps the card into the zone (a seat or the widow) in place of an unseen placeholder there.
  void revealCardAtSeat(Card card, int zone);
  // An unseen card of the seat's zone, else its first card.
  Card placeholderAtSeat(int seat) const;

  int mySeat() const { return rotation_.ownServerSeat(); }
  const Agreements& rules() const { return rules_; }
  const std::optional<Suit>& trump() const { return trump_; }
  const std::optional<Trick>& currentTrick() const { return currentTrick_; }
  const std::set<int>& seenCards() const { return seenCards_; }
  std::optional<int64_t> pendingRequestId() const { return pendingRequestId_; }
  std::optional<int64_t> lastRequestId() const { return lastRequestId_; }
  bool hasLastAnswer() const { return lastAnswer_ != nullptr; }

 private:
  Task<void> runQueue();
  // Asks the table and gives the answer message.
  Task<std::unique_ptr<ClientMessage>> askTable(ServerRequest request);
  bool seen(Card card) const { return seenCards_.contains(card.code()); }

  BotName botName_;
  GameClient& client_;
  NetworkTable& table_;
  SeatRotation rotation_;
  Agreements rules_;
  std::optional<Suit> trump_;
  std::optional<Trick> currentTrick_;
  std::set<int> seenCards_;  // card codes
  std::optional<int64_t> pendingRequestId_;
  std::optional<int64_t> lastRequestId_;
  std::unique_ptr<ClientMessage> lastAnswer_;
  // Messages wait here while one coroutine works through them in order; it is the only step
  // that runs the queue, so the stack stays flat however many messages arrive at once.
  std::deque<ServerMessage> queue_;
  bool running_ = false;
  TaskScope scope_;
};

}  // namespace vellisar
