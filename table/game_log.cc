/*
 * Keeps the running log of a match as entries that hold a function from AppStrings to text instead
 * of finished text, so the same log can be read in whichever language is passed to texts. The free
 * functions below capture names, cards and amounts by value and put off the wording until then.
 * GameLog stores the lines, numbers them and notifies on a change. It must be reset with a match's
 * key before that match's deals are appended, and appendDeal then groups the lines by deal.
 */
#include "table/game_log.h"

#include <utility>

#include "l10n/app_strings.h"

namespace vellisar {
namespace {

// The serial is left at its default here; GameLog::add is what gives a stored line its number.
GameLogEntry entry(GameLogText text, GameLogKind kind = GameLogKind::move) {
  return {kind, std::move(text)};
}

// Amounts travel as int64_t and are narrowed only when the text is made, so they have to fit an
// int.
int asInt(int64_t value) { return static_cast<int>(value); }

}  // namespace

std::string roundNoteText(const AppStrings& s, ScoreEvent event, NameGender gender) {
  switch (event) {
    case ScoreEvent::mountedBarrel:
      return s.roundNoteMountedBarrel();
    case ScoreEvent::fellOffBarrel:
      // The only note with a feminine form; for the others the gender makes no difference.
      return gender == NameGender::feminine ? s.roundNoteFellOffBarrelFeminine()
                                            : s.roundNoteFellOffBarrel();
    case ScoreEvent::barrelZeroed:
      return s.roundNoteBarrelZeroed();
    case ScoreEvent::boltPenalty:
      return s.roundNoteBoltPenalty();
    case ScoreEvent::trap:
      return s.roundNoteTrap();
    case ScoreEvent::fourNinesBonus:
      return s.roundNoteFourNines();
    case ScoreEvent::none:
      break;
  }
  // Reached for none, which has no wording. logRoundNote filters it out beforehand so that no line
  // ends in a bare colon.
  return {};
}

GameLog& GameLog::instance() {
  // Allocated once and not destroyed, so the log stays usable while other statics are torn down at
  // exit.
  static GameLog* log = new GameLog;
  return *log;
}

// The prefix keeps the two kinds of key apart: seed 1 gives "seed:1", while the first unique key
// is "table:1".
std::string GameLog::keyForSeed(int64_t seed) { return "seed:" + std::to_string(seed); }

std::string GameLog::uniqueKey() {
  static uint64_t next = 0;
  return "table:" + std::to_string(++next);
}

// Asking again with the current key keeps the lines and ignores dealCounterBase, so a table may
// call this repeatedly for one match; force clears regardless. The base is the number of deals
// already counted: with 4, the next new deal is number 5.
void GameLog::reset(std::string key, int dealCounterBase, bool force) {
  if (!force && matchKey_ == key) return;
  matchKey_ = std::move(key);
  entries_.clear();
  dealCounter_ = dealCounterBase;
  currentDealStart_ = 0;
  // Without a signature the next deal counts as new even if its cards equal the last one's.
  // nextSerial_ is deliberately absent from this list of resets: serials go on rising, so a line
  // of the new match does not repeat one from the old.
  lastDealSignature_.reset();
  notify();
}

void GameLog::add(GameLogText text, GameLogKind kind) {
  entries_.push_back({kind, std::move(text), nextSerial_++});
  notify();
}

// Starts a deal's section, or restarts it when the same deal is appended again. With 12 lines
// stored, a new deal puts its heading at index 12; after five moves, appending that deal again
// erases indexes 12 to 17 and writes the heading anew under the same number.
void GameLog::appendDeal(const std::array<std::vector<Card>, 3>& hands,
                         const std::vector<Card>& widow) {
  std::string signature;
  auto part = [&](const std::vector<Card>& cards) {
    for (Card c : cards) signature += c.toString();
  };
  // The bars mark where a hand ends, so the same cards split differently give another signature.
  // Order within a hand counts too.
  for (const auto& hand : hands) {
    part(hand);
    signature += "|";
  }
  part(widow);
  if (signature == lastDealSignature_) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(currentDealStart_),
                   entries_.end());
  } else {
    ++dealCounter_;
    // Taken before the heading is added, so the heading itself belongs to the range a repeat
    // erases.
    currentDealStart_ = entries_.size();
    lastDealSignature_ = std::move(signature);
  }
  // Copied for the lambda, because dealCounter_ will have moved on when older headings are read
  // again.
  const int number = dealCounter_;
  // This add also notifies for the erase above, so listeners hear of a repeated deal once, with
  // the heading back in place.
  add([number](const AppStrings& s) { return s.logDeal(number); }, GameLogKind::deal);
}

std::vector<std::string> GameLog::texts(const AppStrings& strings) const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const GameLogEntry& e : entries_) out.push_back(e.text(strings));
  return out;
}

// Picks the rank's name from a comma-separated list by skipping rankOrder commas. In "a,bc,d"
// order 1 skips one comma, starts at index 2 and yields "bc". The translated list must therefore
// follow rankOrder.
std::string logCardLabel(const AppStrings& strings, Card card) {
  const std::string ranks = strings.logRanks();
  const size_t wanted = static_cast<size_t>(rankOrder(card.rank));
  size_t start = 0;
  for (size_t i = 0; i < wanted && start != std::string::npos; ++i) {
    start = ranks.find(',', start);
    if (start != std::string::npos) ++start;
  }
  std::string label;
  // For the last name find returns npos, and substr cuts the huge count at the end of the string.
  // A list too short for the rank leaves the label empty, so only the suit symbol is shown.
  if (start != std::string::npos) label = ranks.substr(start, ranks.find(',', start) - start);
  return label + std::string(suitSymbol(card.suit));
}

std::string logCardList(const AppStrings& strings, std::span<const Card> cards) {
  std::string out;
  for (Card c : cards) {
    if (!out.empty()) out += ' ';
    out += logCardLabel(strings, c);
  }
  return out;
}

std::string logDeltaText(int64_t delta) {
  if (delta > 0) return "+" + std::to_string(delta);
  // Negative amounts get the typographic minus U+2212, not a hyphen: -40 reads "−40", 120 reads
  // "+120", and zero has no sign.
  if (delta < 0) return "\u2212" + std::to_string(-delta);
  return "0";
}

// The cards are stored, not their labels, because rank names depend on the language used at
// reading.
GameLogEntry logYourCards(std::vector<Card> cards) {
  return entry([cards = std::move(cards)](const AppStrings& s) {
    return s.logYourCards(logCardList(s, cards));
  });
}
GameLogEntry logFirstBidder(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logFirstBidder(name); });
}
GameLogEntry logYouFirstBidder() {
  return entry([](const AppStrings& s) { return s.logYouFirstBidder(); });
}
GameLogEntry logGoldenDeal() {
  return entry([](const AppStrings& s) { return s.logGoldenDeal(); });
}
GameLogEntry logBid(std::string name, int64_t bid) {
  return entry(
      [name = std::move(name), bid](const AppStrings& s) { return s.logBid(name, asInt(bid)); });
}
GameLogEntry logPass(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logPass(name); });
}
GameLogEntry logAuctionWon(std::string name, int64_t contract) {
  return entry([name = std::move(name), contract](const AppStrings& s) {
    return s.logAuctionWon(name, asInt(contract));
  });
}
GameLogEntry logHiddenGame(std::string name, int64_t contract) {
  return entry([name = std::move(name), contract](const AppStrings& s) {
    return s.logHiddenGame(name, asInt(contract));
  });
}
GameLogEntry logTalon(std::vector<Card> widow) {
  return entry([widow = std::move(widow)](const AppStrings& s) {
    return s.logTalon(logCardList(s, widow));
  });
}
// Takes no cards, so the entry cannot reveal a talon the reader did not see; logGiftUnseen leaves
// out its card in the same way.
GameLogEntry logTalonUnseen(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logTalonUnseen(name); });
}
GameLogEntry logUnhide(std::string name, int64_t contract) {
  return entry([name = std::move(name), contract](const AppStrings& s) {
    return s.logUnhide(name, asInt(contract));
  });
}
GameLogEntry logAuctionReopened() {
  return entry([](const AppStrings& s) { return s.logAuctionReopened(); });
}
GameLogEntry logRedeal(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logRedeal(name); });
}
GameLogEntry logGaveUp(std::string name, int64_t contract) {
  return entry([name = std::move(name), contract](const AppStrings& s) {
    return s.logGaveUp(name, asInt(contract));
  });
}
GameLogEntry logGift(std::string giver, Card card, std::string receiver) {
  return entry(
      [giver = std::move(giver), card, receiver = std::move(receiver)](const AppStrings& s) {
        return s.logGift(giver, logCardLabel(s, card), receiver);
      });
}
GameLogEntry logGiftToYou(std::string giver, Card card) {
  return entry([giver = std::move(giver), card](const AppStrings& s) {
    return s.logGiftToYou(giver, logCardLabel(s, card));
  });
}
GameLogEntry logGiftUnseen(std::string giver, std::string receiver) {
  return entry([giver = std::move(giver), receiver = std::move(receiver)](const AppStrings& s) {
    return s.logGiftUnseen(giver, receiver);
  });
}
GameLogEntry logRaise(std::string name, int64_t before, int64_t after) {
  return entry([name = std::move(name), before, after](const AppStrings& s) {
    return s.logRaise(name, asInt(before), asInt(after));
  });
}
GameLogEntry logContract(std::string name, int64_t contract) {
  return entry([name = std::move(name), contract](const AppStrings& s) {
    return s.logContract(name, asInt(contract));
  });
}
GameLogEntry logYouContract(int64_t contract) {
  return entry([contract](const AppStrings& s) { return s.logYouContract(asInt(contract)); });
}
// The suit goes in as a symbol, which needs no translation, unlike the rank names in card labels.
GameLogEntry logMarriage(std::string name, Suit suit, int64_t points) {
  return entry([name = std::move(name), suit, points](const AppStrings& s) {
    return s.logMarriage(name, suitSymbol(suit), asInt(points));
  });
}
GameLogEntry logFourAces(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logFourAces(name); });
}
GameLogEntry logPlayed(std::string name, Card card) {
  return entry([name = std::move(name), card](const AppStrings& s) {
    return s.logPlayed(name, logCardLabel(s, card));
  });
}
GameLogEntry logTrick(std::string name, int64_t points) {
  return entry([name = std::move(name), points](const AppStrings& s) {
    return s.logTrick(name, asInt(points));
  });
}
GameLogEntry logClaim(std::string name, std::vector<Card> cards) {
  return entry([name = std::move(name), cards = std::move(cards)](const AppStrings& s) {
    return s.logClaim(name, logCardList(s, cards));
  });
}
GameLogEntry logYouClaim(std::vector<Card> cards) {
  return entry([cards = std::move(cards)](const AppStrings& s) {
    return s.logYouClaim(logCardList(s, cards));
  });
}
// From here on the lines are of kind score, set explicitly because entry defaults to move.
GameLogEntry logMade(std::string name, int64_t contract) {
  return entry([name = std::move(name),
                contract](const AppStrings& s) { return s.logMade(name, asInt(contract)); },
               GameLogKind::score);
}
GameLogEntry logFailed(std::string name, int64_t contract) {
  return entry([name = std::move(name),
                contract](const AppStrings& s) { return s.logFailed(name, asInt(contract)); },
               GameLogKind::score);
}
// The change is passed as signed text and the total as a plain number: 50 and 170 arrive as "+50"
// and 170.
GameLogEntry logScore(std::string name, int64_t delta, int64_t total) {
  return entry(
      [name = std::move(name), delta, total](const AppStrings& s) {
        return s.logScore(name, logDeltaText(delta), asInt(total));
      },
      GameLogKind::score);
}
GameLogEntry logBolt(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logBolt(name); },
               GameLogKind::score);
}
// The name and colon are joined on here because the notes' wording does not include the player.
// The gender is captured along with the event, as it selects the wording at reading time.
std::optional<GameLogEntry> logRoundNote(std::string name, ScoreEvent event, NameGender gender) {
  if (event == ScoreEvent::none) return std::nullopt;
  return entry([name = std::move(name), event, gender](
                   const AppStrings& s) { return name + ": " + roundNoteText(s, event, gender); },
               GameLogKind::score);
}
GameLogEntry logWinner(std::string name) {
  return entry([name = std::move(name)](const AppStrings& s) { return s.logWinner(name); },
               GameLogKind::score);
}
GameLogEntry logMatchOver() {
  return entry([](const AppStrings& s) { return s.logMatchOver(); }, GameLogKind::score);
}

// Gives one to three lines in a fixed order: score, bolt, note. A bolt with no event gives two.
std::vector<GameLogEntry> logSeatScoreLines(std::string name, int64_t delta, int64_t total,
                                            bool tookBolt, ScoreEvent event, NameGender gender) {
  std::vector<GameLogEntry> lines{logScore(name, delta, total)};
  if (tookBolt) lines.push_back(logBolt(name));
  // The name is moved only here, at its last use; the calls above need their own copies.
  if (auto note = logRoundNote(std::move(name), event, gender)) lines.push_back(std::move(*note));
  return lines;
}

}  // namespace vellisar
