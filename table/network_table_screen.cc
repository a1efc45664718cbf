#include "table/network_table_screen.h"

#include <string>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "table/prompt_overlay_inputs.h"
#include "table/prompt_panels.h"

namespace vellisar {
namespace {

bool connectionDown(ConnStatus status) {
  return status == ConnStatus::reconnecting || status == ConnStatus::disconnected;
}

}  // namespace

NetworkTableScreen::NetworkTableScreen(NetworkTableInputs inputs, Scheduler& scheduler)
    : inputs_(std::move(inputs)), scheduler_(scheduler), pill_(Gtk::ORIENTATION_HORIZONTAL, 8) {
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

  PromptOverlayInputs overlayInputs = promptOverlayInputs(game());
  overlayInputs.onMainMenu = [this] {
    if (inputs_.confirmLeaveGame) inputs_.confirmLeaveGame();
  };
  auto panels = [this](const PromptPanelRequest& request) {
    PromptPanelContext context;
    context.scheduler = &scheduler_;
    context.seatNames = *request.seatNames;
    context.agreements = game().match().setup().rules;
    context.onMainMenu = request.onMainMenu;
    context.shortScreen = request.shortScreen;
    return makePromptPanel(request.prompt, context);
  };
  overlay_ = std::make_unique<PromptOverlay>(std::move(overlayInputs), panels);
  add_overlay(*overlay_);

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

  if (inputs_.status) statusListener_ = inputs_.status->addListener([this] { refresh(); });
  show_all();
  refresh();
}

NetworkTableScreen::~NetworkTableScreen() {
  if (statusListener_) inputs_.status->removeListener(*statusListener_);
  // Non-managed children leave their parent as they go; the overlay reads the game, and both
  // go before it.
  overlay_.reset();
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

std::unique_ptr<NetworkTableScreen> buildNetworkTable(NetworkTableInputs inputs,
                                                      Scheduler& scheduler) {
  return std::make_unique<NetworkTableScreen>(std::move(inputs), scheduler);
}

}  // namespace vellisar
