#pragma once
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/future.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "game/card.h"
#include "game/decision_requests.h"
#include "l10n/name_gender.h"
#include "table/table_summaries.h"

namespace vellisar {

// Where the overlay places an anchored panel.
enum class PromptAnchor { belowTableCards, belowBanner };

// A one-shot question shown over the table. Each prompt is answered exactly once; a second
// answer is a state error.
class Prompt {
 public:
  Prompt() = default;
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;
  virtual ~Prompt() = default;

  bool answered() const { return answered_; }
  virtual std::optional<PromptAnchor> anchor() const { return std::nullopt; }
  // The answer a player who is not there gives (the developer panel's autopilot).
  virtual void answerAutomatically() = 0;

 protected:
  void markAnswered();

 private:
  bool answered_ = false;
};

// A prompt with an answer of type T.
template <typename T>
class AnswerPrompt : public Prompt {
 public:
  Future<T> answer() const { return completer_.future(); }

 protected:
  void complete(T value) {
    markAnswered();
    completer_.complete(std::move(value));
  }

 private:
  Completer<T> completer_;
};

// A prompt that only asks to go on.
class AcknowledgePrompt : public Prompt {
 public:
  Future<void> answer() const { return completer_.future(); }
  void acknowledge();
  void answerAutomatically() override { acknowledge(); }

 private:
  Completer<void> completer_;
};

// The final contract after the widow; the answer is the raised contract, or none to keep it.
class ContractPrompt : public AnswerPrompt<std::optional<Points>> {
 public:
  ContractPrompt(Points contract, Points maximum, std::optional<Points> floor = {},
                 bool canGiveUp = false)
      : canGiveUp(canGiveUp),
        contract(contract),
        floor(floor.value_or(contract)),
        maximum(maximum) {}

  const bool canGiveUp;
  bool gaveUp() const { return gaveUp_; }
  const Points contract;
  const Points floor;
  const Points maximum;
  // The panel's stepper, starting at the floor.
  Observable<Points>& value();

  void keepContract() { complete(std::nullopt); }
  void raiseTo(Points n) { complete(n); }
  void giveUp();
  void answerAutomatically() override { keepContract(); }

 private:
  bool gaveUp_ = false;
  std::unique_ptr<Observable<Points>> value_;
};

class GameOverPrompt : public AcknowledgePrompt {
 public:
  explicit GameOverPrompt(MatchSummary summary) : summary(std::move(summary)) {}
  const MatchSummary summary;
};

class RoundOverPrompt : public AcknowledgePrompt {
 public:
  explicit RoundOverPrompt(RoundSummary summary) : summary(std::move(summary)) {}
  const RoundSummary summary;
};

// After the gifts: true keeps the chosen cards, false takes them back.
class UndoPrompt : public AnswerPrompt<bool> {
 public:
  explicit UndoPrompt(std::optional<Millis> autoAcceptAfter = {})
      : autoAcceptAfter(autoAcceptAfter) {}
  const std::optional<Millis> autoAcceptAfter;
  std::optional<PromptAnchor> anchor() const override { return PromptAnchor::belowTableCards; }

  void accept() { complete(true); }
  void undo() { complete(false); }
  void answerAutomatically() override { accept(); }
};

// True gives the hand up.
class PlayOrGiveUpPrompt : public AnswerPrompt<bool> {
 public:
  PlayOrGiveUpPrompt(Points contract, int declarerSeat, std::array<Points, 3> changes)
      : contract(contract), declarerSeat(declarerSeat), changes(changes) {}
  const Points contract;
  const int declarerSeat;
  // What giving up would change each seat's total by, as the deal would then be scored.
  const std::array<Points, 3> changes;

  void play() { complete(false); }
  void giveUp() { complete(true); }
  void answerAutomatically() override { play(); }
};

// The player's own widow, face up.
class TalonPrompt : public AcknowledgePrompt {
 public:
  std::optional<PromptAnchor> anchor() const override { return PromptAnchor::belowTableCards; }
};

class AuctionResultPrompt : public AcknowledgePrompt {
 public:
  AuctionResultPrompt(Points contract, std::string winnerName, bool winnerIsYou,
                      NameGender winnerGender = NameGender::unmarked)
      : contract(contract),
        winnerName(std::move(winnerName)),
        winnerIsYou(winnerIsYou),
        winnerGender(winnerGender) {}
  const Points contract;
  const std::string winnerName;
  const bool winnerIsYou;
  const NameGender winnerGender;
};

// An opponent's claim with the cards it showed.
class ClaimShownPrompt : public AcknowledgePrompt {
 public:
  ClaimShownPrompt(std::string claimerName, std::vector<Card> cards)
      : claimerName(std::move(claimerName)), cards(std::move(cards)) {}
  const std::string claimerName;
  const std::vector<Card> cards;
};

// True takes all remaining tricks.
class ClaimPrompt : public AnswerPrompt<bool> {
 public:
  void takeAll() { complete(true); }
  void playOn() { complete(false); }
  void answerAutomatically() override { takeAll(); }
};

class ContinuePrompt : public AcknowledgePrompt {
 public:
  explicit ContinuePrompt(PromptAnchor anchor) : anchor_(anchor) {}
  std::optional<PromptAnchor> anchor() const override { return anchor_; }

 private:
  PromptAnchor anchor_;
};

// Whether to back out of the hidden game; true backs out.
class UnhidePrompt : public AnswerPrompt<bool> {
 public:
  UnhidePrompt(Points darkContract, Points contractAfter, bool auctionReopens)
      : darkContract(darkContract), contractAfter(contractAfter), auctionReopens(auctionReopens) {}
  const Points darkContract;
  const Points contractAfter;
  const bool auctionReopens;
  std::optional<PromptAnchor> anchor() const override { return PromptAnchor::belowTableCards; }

  void stayDark() { complete(false); }
  void backOut() { complete(true); }
  void answerAutomatically() override { stayDark(); }
};

// True plays the hidden game.
class HiddenGamePrompt : public AnswerPrompt<bool> {
 public:
  explicit HiddenGamePrompt(Points contract) : contract(contract) {}
  const Points contract;

  void decline() { complete(false); }
  void playDark() { complete(true); }
  void answerAutomatically() override { decline(); }
};

class BidPrompt : public AnswerPrompt<AuctionCall> {
 public:
  BidPrompt(bool autoPass, bool mustOpen, Points minimum, Points maximum, Points currentHigh)
      : autoPass(autoPass),
        mustOpen(mustOpen),
        minimum(minimum),
        maximum(maximum),
        currentHigh(currentHigh) {}
  const bool autoPass;
  const bool mustOpen;
  const Points minimum;
  // Below the minimum when the hand has no legal bid.
  const Points maximum;
  // 0 while nobody has bid.
  const Points currentHigh;
  Observable<Points>& value();

  void bid(Points n) { complete(AuctionCall::bid(n)); }
  void pass() { complete(AuctionCall::passCall()); }
  // One who must open and can, opens at the minimum; everyone else passes.
  void answerAutomatically() override;

 private:
  std::unique_ptr<Observable<Points>> value_;
};

}  // namespace vellisar
