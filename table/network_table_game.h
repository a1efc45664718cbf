#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/hand_record.h"
#include "online/network_table.h"

namespace vellisar {

class TableGame;

// The network table as the match driver sees it: a table game in network mode, which has no
// runner, so the hand history and the match result are kept here.
class NetworkTableGame : public NetworkTable {
 public:
  explicit NetworkTableGame(TableGame& game) : game_(game) {}

  HumanSeatQuestions& questions() override;
  MatchPresenter& presenter() override;
  void setPresenterFastForward(bool on) override;
  void setPresenterRunningScores(const std::array<Points, 3>& scores) override;
  void clearPreMovedCard() override;

  std::vector<CardSlot> cardSlots() const override;
  void swapCardSlots(Card a, Card b) override;

  std::array<std::string, 3>& seatNames() override;
  std::string tableSeatLabel(int seat) const override;
  void setSeatName(int seat, const std::string& text) override;
  void highlightSeat(std::optional<int> seat) override;

  std::vector<HandRecord>& ownHistory() override { return history_; }
  void setMatchResult(MatchResult result) override;
  const std::optional<MatchResult>& matchResult() const { return result_; }

  Future<void> loaded() const override;
  bool isLoaded() const override;

 private:
  TableGame& game_;
  std::vector<HandRecord> history_;
  std::optional<MatchResult> result_;
};

}  // namespace vellisar
