/*
 * Turns the current prompt of a table game into a row of buttons that call the prompt's own answer
 * methods. A change of the game's overlays schedules one idle callback, which reads the prompt
 * afresh and rebuilds the row if it is a different one. A click disables the whole row before it
 * answers. The listener and the idle callback both capture the bar, so they are detached whenever
 * the game changes and on destruction.
 */
#include "table/stand_in_prompt_bar.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/spinbutton.h>

#include <string>

#include "base/guard.h"

namespace vellisar {
namespace {

Gtk::Button& addButton(Gtk::Box& bar, const std::string& label, std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  // One answer per prompt: the bar goes dead until the next prompt rebuilds it.
  button->signal_clicked().connect([&bar, action = std::move(action)] {
    bar.set_sensitive(false);
    guardCallback("prompt answer", action);
  });
  bar.pack_start(*button, Gtk::PACK_SHRINK);
  return *button;
}

// A stepper from `low` to `high` and an OK that answers with its value.
void addValue(Gtk::Box& bar, Points low, Points high, std::function<void(Points)> answer) {
  // The OK handler keeps a plain pointer to the stepper. Both are children of the bar and are
  // deleted in the same sweep, so the pointer lasts as long as the button can be clicked.
  auto* spin = Gtk::make_managed<Gtk::SpinButton>();
  spin->set_range(low, high);
  spin->set_increments(5, 10);
  spin->set_value(low);
  bar.pack_start(*spin, Gtk::PACK_SHRINK);
  addButton(bar, "OK", [spin, answer = std::move(answer)] {
    answer(static_cast<Points>(spin->get_value_as_int()));
  });
}

}  // namespace

StandInPromptBar::StandInPromptBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
  set_name("prompt-bar");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  // Above the hand, and the player's own bubble above it.
  set_margin_bottom(240);
}

// Letting the game go removes the listener and any pending rebuild, which would otherwise call
// into a destroyed bar.
StandInPromptBar::~StandInPromptBar() { follow(nullptr); }

void StandInPromptBar::follow(TableGame* game) {
  if (game == game_) return;
  // A rebuild still pending for the former game is dropped first; left connected, it would also
  // make the promptChanged() call below return without scheduling.
  rebuild_.disconnect();
  if (game_ && overlaysListener_) game_->overlays().removeListener(*overlaysListener_);
  overlaysListener_.reset();
  game_ = game;
  showPrompt(nullptr);
  if (!game_) return;
  overlaysListener_ = game_->overlays().addListener([this] { promptChanged(); });
  // The new game may already have a prompt open, for which no further notification need come.
  promptChanged();
}

void StandInPromptBar::promptChanged() {
  // An answer's click may end its own prompt: the buttons change once the click is over.
  if (rebuild_.connected()) return;
  // Several changes before the loop is idle share this one callback, which sees only the latest
  // state. Returning false ends it, so the next change can schedule again.
  rebuild_ = Glib::signal_idle().connect([this] {
    guardCallback("prompt bar", [this] {
      if (!game_) return;
      const auto& current = game_->prompts().currentPrompt();
      const bool open =
          game_->overlays().isActive(TablePrompts::kOverlay) && current && !current->answered();
      showPrompt(open ? current : nullptr);
    });
    return false;
  });
}

void StandInPromptBar::showPrompt(const std::shared_ptr<Prompt>& prompt) {
  // An unchanged prompt keeps its buttons, and so a row disabled by an answer stays disabled.
  if (prompt == shown_) return;
  // This shared ownership keeps the prompt alive for the handlers below, which capture plain
  // pointers to it.
  shown_ = prompt;
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    // A managed child survives its removal from the container, so it is deleted here.
    delete child;
  }
  set_sensitive(true);
  if (!prompt) return;
  Gtk::Box& bar = *this;
  if (auto* p = dynamic_cast<BidPrompt*>(prompt.get())) {
    // Equal limits still give a stepper with one value, while the contract stepper below needs a
    // maximum above its floor.
    if (p->maximum >= p->minimum)
      addValue(bar, p->minimum, p->maximum, [p](Points n) { p->bid(n); });
    if (!p->mustOpen) addButton(bar, "Pass", [p] { p->pass(); });
  } else if (auto* p = dynamic_cast<ContractPrompt*>(prompt.get())) {
    addButton(bar, "Keep " + std::to_string(p->contract), [p] { p->keepContract(); });
    if (p->maximum > p->floor)
      addValue(bar, p->floor, p->maximum, [p](Points n) { p->raiseTo(n); });
    if (p->canGiveUp) addButton(bar, "Give up", [p] { p->giveUp(); });
  } else if (auto* p = dynamic_cast<UndoPrompt*>(prompt.get())) {
    addButton(bar, "Keep", [p] { p->accept(); });
    addButton(bar, "Undo", [p] { p->undo(); });
  } else if (auto* p = dynamic_cast<PlayOrGiveUpPrompt*>(prompt.get())) {
    addButton(bar, "Play", [p] { p->play(); });
    addButton(bar, "Give up", [p] { p->giveUp(); });
  } else if (auto* p = dynamic_cast<ClaimPrompt*>(prompt.get())) {
    addButton(bar, "Take all", [p] { p->takeAll(); });
    addButton(bar, "Play on", [p] { p->playOn(); });
  } else if (auto* p = dynamic_cast<UnhidePrompt*>(prompt.get())) {
    addButton(bar, "Stay dark", [p] { p->stayDark(); });
    addButton(bar, "Back out", [p] { p->backOut(); });
  } else if (auto* p = dynamic_cast<HiddenGamePrompt*>(prompt.get())) {
    addButton(bar, "Play dark", [p] { p->playDark(); });
    addButton(bar, "Decline", [p] { p->decline(); });
  } else if (auto* p = dynamic_cast<AcknowledgePrompt*>(prompt.get())) {
    addButton(bar, "Continue", [p] { p->acknowledge(); });
  } else {
    // Any other kind of prompt still gets a button, so it can be answered.
    addButton(bar, "OK", [p = prompt.get()] { p->answerAutomatically(); });
  }
  show_all();
}

}  // namespace vellisar
