#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/notifier.h"
#include "game/card.h"
#include "game/hand_record.h"
#include "l10n/name_gender.h"

namespace vellisar {

class AppStrings;

enum class GameLogKind { deal, move, score };

// A builder holds its arguments as they were when the entry was made; the catalogue texts and
// card labels come from the strings it is given, so the log reads in the language of the moment.
using GameLogText = std::function<std::string(const AppStrings&)>;

struct GameLogEntry {
  GameLogKind kind = GameLogKind::move;
  GameLogText text;
  // Set by the log: rises with every entry added, so a view can tell which of the entries it
  // shows are still there.
  uint64_t serial = 0;
};

// The running record of the match in progress, one heading per deal. One per process.
class GameLog : public Notifier {
 public:
  GameLog() = default;
  static GameLog& instance();

  // Keys that tell matches apart: a single-player match by its seed, a network table by a new
  // value each time.
  static std::string keyForSeed(int64_t seed);
  static std::string uniqueKey();

  // Starts the log for a match; without force, the match already logged keeps its log.
  void reset(std::string key, int dealCounterBase, bool force);
  void add(GameLogText text, GameLogKind kind = GameLogKind::move);
  void add(GameLogEntry entry) { add(std::move(entry.text), entry.kind); }
  // Opens a deal under a new heading; the same deal again replaces its own earlier entries.
  void appendDeal(const std::array<std::vector<Card>, 3>& hands, const std::vector<Card>& widow);

  const std::vector<GameLogEntry>& entries() const { return entries_; }
  // Every entry's text in the given strings.
  std::vector<std::string> texts(const AppStrings& strings) const;
  const std::optional<std::string>& matchKey() const { return matchKey_; }
  int dealCounter() const { return dealCounter_; }

 private:
  std::vector<GameLogEntry> entries_;
  std::optional<std::string> matchKey_;
  int dealCounter_ = 0;
  size_t currentDealStart_ = 0;
  std::optional<std::string> lastDealSignature_;
  uint64_t nextSerial_ = 1;
};

// The log's card label: the rank from the catalogue's rank list, then the suit symbol.
std::string logCardLabel(const AppStrings& strings, Card card);
// Labels joined with one space.
std::string logCardList(const AppStrings& strings, std::span<const Card> cards);
// "+5", "−20" (a minus sign) or "0", alike in every language.
std::string logDeltaText(int64_t delta);
// The note of a round's score event in `strings`, for a seat of that gender; empty for none.
std::string roundNoteText(const AppStrings& strings, ScoreEvent event,
                          NameGender gender = NameGender::unmarked);

// One builder per kind of entry; names are the seats' names at the time of the event. Where a
// line speaks of a seat in a form that an English "You" cannot take ("bids first", "is playing",
// "to You"), seat 0 has a builder of its own without a name.
GameLogEntry logYourCards(std::vector<Card> cards);
GameLogEntry logFirstBidder(std::string name);
GameLogEntry logYouFirstBidder();
GameLogEntry logGoldenDeal();
GameLogEntry logBid(std::string name, int64_t bid);
GameLogEntry logPass(std::string name);
GameLogEntry logAuctionWon(std::string name, int64_t contract);
GameLogEntry logHiddenGame(std::string name, int64_t contract);
GameLogEntry logTalon(std::vector<Card> widow);
GameLogEntry logTalonUnseen(std::string name);
GameLogEntry logUnhide(std::string name, int64_t contract);
GameLogEntry logAuctionReopened();
GameLogEntry logRedeal(std::string name);
GameLogEntry logGaveUp(std::string name, int64_t contract);
GameLogEntry logGift(std::string giver, Card card, std::string receiver);
GameLogEntry logGiftToYou(std::string giver, Card card);
GameLogEntry logGiftUnseen(std::string giver, std::string receiver);
GameLogEntry logRaise(std::string name, int64_t before, int64_t after);
GameLogEntry logContract(std::string name, int64_t contract);
GameLogEntry logYouContract(int64_t contract);
GameLogEntry logMarriage(std::string name, Suit suit, int64_t points);
GameLogEntry logFourAces(std::string name);
GameLogEntry logPlayed(std::string name, Card card);
GameLogEntry logTrick(std::string name, int64_t points);
GameLogEntry logClaim(std::string name, std::vector<Card> cards);
GameLogEntry logYouClaim(std::vector<Card> cards);
GameLogEntry logMade(std::string name, int64_t contract);
GameLogEntry logFailed(std::string name, int64_t contract);
GameLogEntry logScore(std::string name, int64_t delta, int64_t total);
GameLogEntry logBolt(std::string name);
// The seat's name, ": " and the note; none for ScoreEvent::none.
std::optional<GameLogEntry> logRoundNote(std::string name, ScoreEvent event,
                                         NameGender gender = NameGender::unmarked);
GameLogEntry logWinner(std::string name);
GameLogEntry logMatchOver();
// A seat's lines of a scored deal: its score, then the bolt, then the note.
std::vector<GameLogEntry> logSeatScoreLines(std::string name, int64_t delta, int64_t total,
                                            bool tookBolt, ScoreEvent event,
                                            NameGender gender = NameGender::unmarked);

}  // namespace vellisar
