#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "base/task.h"
#include "game/human_seat_questions.h"
#include "game/match_presenter.h"

namespace vellisar {

class NeuralWorkerClient;

// The card table's side of a table game: the steps that build and show the table, in the order
// the match set-up calls them. The card table implements it; tests use a fake.
class MatchTable {
 public:
  virtual ~MatchTable() = default;

  // Sizes the felt background to the game and adds it.
  virtual void sizeFelt() = 0;
  // Starts loading the sounds; not awaited.
  virtual void preloadSounds() = 0;
  // Loads the card art and builds the card faces.
  virtual Task<void> loadCardArt() = 0;
  // Builds the table view from the card images, sizes and lays it out and adds it to the game.
  virtual Task<void> buildView() = 0;
  // `matchKey` none stands for a key that equals no earlier one. Unforced, an equal key keeps
  // the log, so a resumed or undone match continues its game log.
  virtual void resetGameLog(std::optional<int64_t> matchKey, int dealCounterBase, bool forced) = 0;
  // The presenter of the view, owned by the table; created once.
  virtual MatchPresenter& createPresenter(bool local) = 0;
  // Fast-forward of the presenter: no animations, pauses, sounds or round-over prompt.
  virtual void setPresenterFastForward(bool on) = 0;
  virtual void applySeatNames() = 0;
  virtual void refreshSeatPanels() = 0;
  // Registers the table's settings listener.
  virtual void listenToSettings() = 0;
  virtual void clearSeatHighlight() = 0;
  // The match run has ended, after the match-end hook.
  virtual void runEnded() {}
  // The table's prompts for seat 0.
  virtual HumanSeatQuestions& questions() = 0;
  // Starts the neural worker over the bundle's model assets; null when it cannot start. The
  // table game owns the client and disposes it when it stops.
  virtual Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker() { co_return nullptr; }
};

}  // namespace vellisar
