#pragma once
#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "base/notifier.h"
#include "table/prompts.h"
#include "table/table_game.h"

namespace vellisar {

// The answers of the prompt on screen as a row of plain buttons, one answer per prompt. It
// stands where the prompt overlay goes and follows one table game at a time.
class StandInPromptBar : public Gtk::Box {
 public:
  StandInPromptBar();
  ~StandInPromptBar() override;

  // Follows `game` from now on (null: none); the game must outlive the bar or be let go first.
  void follow(TableGame* game);

 private:
  void promptChanged();
  void showPrompt(const std::shared_ptr<Prompt>& prompt);

  TableGame* game_ = nullptr;
  std::optional<ListenerId> overlaysListener_;
  std::shared_ptr<Prompt> shown_;
  sigc::connection rebuild_;
};

}  // namespace vellisar
