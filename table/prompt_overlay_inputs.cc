/*
 * Gathers from a running table what a prompt overlay needs to place and fill itself. The inputs
 * are mostly closures over the game rather than copies, so each call reads the table as it stands
 * at that moment. Those that need the view share one lookup, which yields null until the game is
 * loaded, and they then answer with an empty value. The builder at the end adds the two menu
 * actions and a factory that turns a request into a real panel.
 */
#include "table/prompt_overlay_inputs.h"

#include "table/prompt_panels.h"
#include "table/score_log.h"
#include "table/table_game.h"
#include "table/table_scale.h"

namespace vellisar {

std::vector<Rect> promptBaseObstacles(const TableView& view) {
  std::vector<Rect> rects;
  for (int seat : {1, 2, 0}) {
    const SeatBubble& bubble = view.seatBubble(seat);
    if (bubble.visible()) rects.push_back(bubble.rect());
  }
  const TableBanner& banner = view.banner();
  // The banner's position is its centre, so half the scaled size is taken off to reach the corner:
  // 200 by 40 at scale 0.5 centred on (300, 100) gives (250, 90, 100, 20).
  if (banner.visible()) {
    const Vec2 size{banner.size().x * banner.scale().x, banner.size().y * banner.scale().y};
    rects.push_back(
        {banner.position().x - size.x / 2, banner.position().y - size.y / 2, size.x, size.y});
  }
  // These are added whether or not anything else is shown, so the list has at least two entries.
  for (int seat : {1, 2}) rects.push_back(view.seatPanel(seat).nameLineRect());
  return rects;
}

std::vector<std::vector<Rect>> promptObstacleGroups(const TableView& view) {
  return {{view.seatPanel(0).nameLineRect()},
          {view.seatPanel(1).frameRect(), view.seatPanel(2).frameRect()}};
}

PromptOverlayInputs promptOverlayInputs(TableGame& game) {
  PromptOverlayInputs in;
  TableGame* g = &game;
  auto table = [g]() -> const TableView* { return g->isLoaded() ? g->view() : nullptr; };
  in.currentPrompt = [g]() -> std::shared_ptr<Prompt> {
    // A prompt is reported only while its overlay is active.
    if (!g->overlays().isActive(TablePrompts::kOverlay)) return nullptr;
    return g->prompts().currentPrompt();
  };
  in.promptChanged = &game.overlays();
  in.layoutTick = &game.layoutTick();
  in.anchorY = [g](PromptAnchor anchor) { return g->promptAnchorY(anchor); };
  in.seatNames = [g] {
    const auto names = g->seatNames();
    return std::vector<std::string>(names.begin(), names.end());
  };
  in.handTop = [table]() -> std::optional<double> {
    if (const TableView* view = table()) return view->handBaseline();
    return std::nullopt;
  };
  in.bottomLimit = [g, table]() -> std::optional<double> {
    // The view is only tested for presence here; the limit itself comes from the game's height.
    if (!table()) return std::nullopt;
    return g->size().y - 0.3 * 135 * uiScale();
  };
  in.baseObstacles = [table] {
    const TableView* view = table();
    return view ? promptBaseObstacles(*view) : std::vector<Rect>{};
  };
  in.obstacleGroups = [table] {
    const TableView* view = table();
    return view ? promptObstacleGroups(*view) : std::vector<std::vector<Rect>>{};
  };
  in.onPanelExtent = [g](double extent) { g->liftHandForPanel(extent); };
  return in;
}

std::unique_ptr<PromptOverlay> makeTablePromptOverlay(TableGame& game, Scheduler& scheduler,
                                                      std::function<void()> onMainMenu,
                                                      std::function<void()> onPlayAgain) {
  PromptOverlayInputs inputs = promptOverlayInputs(game);
  inputs.onMainMenu = std::move(onMainMenu);
  inputs.onPlayAgain = std::move(onPlayAgain);
  TableGame* g = &game;
  Scheduler* timers = &scheduler;
  auto panels = [g, timers](const PromptPanelRequest& request) {
    // Built anew for each request, so genders and rules are those in force when the panel is made.
    PromptPanelContext context;
    context.scheduler = timers;
    context.seatNames = request.seatNames;
    context.seatGenders = g->seatGenders();
    context.agreements = g->match().setup().rules;
    context.onMainMenu = request.onMainMenu;
    context.onPlayAgain = request.onPlayAgain;
    context.shortScreen = request.shortScreen;
    // Reads the genders set above, so it must come after them.
    context.scoreLog = scoreLogTableSlot(context.seatGenders);
    return makePromptPanel(request.prompt, context);
  };
  return std::make_unique<PromptOverlay>(std::move(inputs), std::move(panels));
}

}  // namespace vellisar
