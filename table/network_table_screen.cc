#include "table/network_table_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/spinbutton.h>

#include <string>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "base/guard.h"
#include "l10n/app_strings.h"

namespace vellisar {
namespace {

Gtk::Button& addAnswerButton(Gtk::Box& bar, const std::string& label,
                             std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  // One answer per prompt: the bar goes dead until the next prompt rebuilds it.
  button->signal_clicked().connect([&bar, action = std::move(action)] {
    bar.set_sensitive(false);
    guardCallback("prompt answer", action);
  });
  bar.pack_start(*button, Gtk::PACK_SHRINK);
  return *button;
}

void addAnswerValue(Gtk::Box& bar, Points low, Points high, std::function<void(Points)> answer) {
  auto* spin = Gtk::make_managed<Gtk::SpinButton>();
  spin->set_range(low, high);
  spin->set_increments(5, 10);
  spin->set_value(low);
  bar.pack_start(*spin, Gtk::PACK_SHRINK);
  addAnswerButton(bar, "OK", [spin, answer = std::move(answer)] {
    answer(static_cast<Points>(spin->get_value_as_int()));
  });
}

bool connectionDown(ConnStatus status) {
  return status == ConnStatus::reconnecting || status == ConnStatus::disconnected;
}

}  // namespace

NetworkTableScreen::NetworkTableScreen(NetworkTableInputs inputs, Scheduler& scheduler)
    : inputs_(std::move(inputs)),
      promptBar_(Gtk::ORIENTATION_HORIZONTAL, 8),
      pill_(Gtk::ORIENTATION_HORIZONTAL, 8) {
  set_name("page/network-table");
  get_style_context()->add_class("screen");
  inputs_.game->setSideReserve(112);
  // The screen owns the game; the view only borrows it and goes first.
  view_ = std::make_unique<GameView>(
      std::shared_ptr<Game>(std::shared_ptr<Game>(), inputs_.game.get()), scheduler);
  add(*view_);

  auto* menu =
      Gtk::make_managed<RoundIconButton>("open-menu-symbolic", kAppTheme.gold, "Menu", [this] {
        if (inputs_.openGameMenu) inputs_.openGameMenu();
      });
  menu->set_name("table-menu");
  menu->set_halign(Gtk::ALIGN_START);
  menu->set_valign(Gtk::ALIGN_START);
  menu->set_margin_start(12);
  menu->set_margin_top(12);
  add_overlay(*menu);

  promptBar_.set_name("prompt-bar");
  promptBar_.set_halign(Gtk::ALIGN_CENTER);
  promptBar_.set_valign(Gtk::ALIGN_END);
  // Above the hand, and the player's own bubble above it.
  promptBar_.set_margin_bottom(240);
  add_overlay(promptBar_);

  pill_.set_name("reconnecting-pill");
  pill_.get_style_context()->add_class("reconnecting-pill");
  pill_.set_halign(Gtk::ALIGN_CENTER);
  pill_.set_valign(Gtk::ALIGN_START);
  pill_.set_margin_top(12);
  pill_.pack_start(spinner_, Gtk::PACK_SHRINK);
  pillText_.set_text(AppStrings::current().mpReconnecting());
  pill_.pack_start(pillText_, Gtk::PACK_SHRINK);
  add_overlay(pill_);
  addThemeCss(
      ".reconnecting-pill { background-color: rgba(20, 8, 10, 0.85); border-radius: 16px; "
      "padding: 6px 14px; color: #f3e6c8; }");

  overlaysListener_ = game().overlays().addListener([this] { promptChanged(); });
  if (inputs_.status) statusListener_ = inputs_.status->addListener([this] { refresh(); });
  show_all();
  refresh();
}

NetworkTableScreen::~NetworkTableScreen() {
  rebuild_.disconnect();
  if (overlaysListener_) game().overlays().removeListener(*overlaysListener_);
  if (statusListener_) inputs_.status->removeListener(*statusListener_);
  // A non-managed child leaves its parent as it goes; the game view goes before the game.
  view_.reset();
}

void NetworkTableScreen::refresh() {
  const bool finished = inputs_.matchFinished && inputs_.matchFinished();
  const bool down = inputs_.status && connectionDown(inputs_.status->value()) && !finished;
  pill_.set_visible(down);
  if (down) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

void NetworkTableScreen::promptChanged() {
  // An answer's click may end its own prompt: the buttons change once the click is over.
  if (rebuild_.connected()) return;
  rebuild_ = Glib::signal_idle().connect([this] {
    guardCallback("prompt bar", [this] {
      const auto& current = game().prompts().currentPrompt();
      const bool open =
          game().overlays().isActive(TablePrompts::kOverlay) && current && !current->answered();
      showPrompt(open ? current : nullptr);
    });
    return false;
  });
}

void NetworkTableScreen::showPrompt(const std::shared_ptr<Prompt>& prompt) {
  if (prompt == shown_) return;
  shown_ = prompt;
  for (Gtk::Widget* child : promptBar_.get_children()) {
    promptBar_.remove(*child);
    delete child;
  }
  promptBar_.set_sensitive(true);
  if (!prompt) return;
  Gtk::Box& bar = promptBar_;
  if (auto* p = dynamic_cast<BidPrompt*>(prompt.get())) {
    if (p->maximum >= p->minimum)
      addAnswerValue(bar, p->minimum, p->maximum, [p](Points n) { p->bid(n); });
    if (!p->mustOpen) addAnswerButton(bar, "Pass", [p] { p->pass(); });
  } else if (auto* p = dynamic_cast<ContractPrompt*>(prompt.get())) {
    addAnswerButton(bar, "Keep " + std::to_string(p->contract), [p] { p->keepContract(); });
    if (p->maximum > p->floor)
      addAnswerValue(bar, p->floor, p->maximum, [p](Points n) { p->raiseTo(n); });
    if (p->canGiveUp) addAnswerButton(bar, "Give up", [p] { p->giveUp(); });
  } else if (auto* p = dynamic_cast<UndoPrompt*>(prompt.get())) {
    addAnswerButton(bar, "Keep", [p] { p->accept(); });
    addAnswerButton(bar, "Undo", [p] { p->undo(); });
  } else if (auto* p = dynamic_cast<PlayOrGiveUpPrompt*>(prompt.get())) {
    addAnswerButton(bar, "Play", [p] { p->play(); });
    addAnswerButton(bar, "Give up", [p] { p->giveUp(); });
  } else if (auto* p = dynamic_cast<ClaimPrompt*>(prompt.get())) {
    addAnswerButton(bar, "Take all", [p] { p->takeAll(); });
    addAnswerButton(bar, "Play on", [p] { p->playOn(); });
  } else if (auto* p = dynamic_cast<UnhidePrompt*>(prompt.get())) {
    addAnswerButton(bar, "Stay dark", [p] { p->stayDark(); });
    addAnswerButton(bar, "Back out", [p] { p->backOut(); });
  } else if (auto* p = dynamic_cast<HiddenGamePrompt*>(prompt.get())) {
    addAnswerButton(bar, "Play dark", [p] { p->playDark(); });
    addAnswerButton(bar, "Decline", [p] { p->decline(); });
  } else if (dynamic_cast<GameOverPrompt*>(prompt.get())) {
    // The table stays under the final standings until the player leaves; no play again online.
    auto* over = Gtk::make_managed<Gtk::Label>(AppStrings::current().gameOverTitle());
    over->set_name("game-over");
    bar.pack_start(*over, Gtk::PACK_SHRINK);
    addAnswerButton(bar, AppStrings::current().gameOverMenu(), [this] {
      promptBar_.set_sensitive(true);
      if (inputs_.confirmLeaveGame) inputs_.confirmLeaveGame();
    });
  } else if (auto* p = dynamic_cast<AcknowledgePrompt*>(prompt.get())) {
    addAnswerButton(bar, "Continue", [p] { p->acknowledge(); });
  } else {
    addAnswerButton(bar, "OK", [p = prompt.get()] { p->answerAutomatically(); });
  }
  promptBar_.show_all();
}

std::unique_ptr<NetworkTableScreen> buildNetworkTable(NetworkTableInputs inputs,
                                                      Scheduler& scheduler) {
  return std::make_unique<NetworkTableScreen>(std::move(inputs), scheduler);
}

}  // namespace vellisar
