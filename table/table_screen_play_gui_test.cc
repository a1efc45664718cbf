#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_theme.h"
#include "app/saved_match_store.h"
#include "game/saved_match.h"
#include "l10n/screen_context.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_widgets.h"
#include "table/table_screen.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;
using testing::drawnCentre;
using testing::PageScope;

// The single-player table page under test, reached only here.
struct TablePage {
  std::unique_ptr<Gtk::Widget> page;
  // The page's table game as it is now.
  std::function<TableGame&()> game;
  // The widget that shows the table and takes the clicks on cards.
  Gtk::Widget* table = nullptr;
  PromptOverlay* overlay = nullptr;
};

TablePage openTablePage(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
                        int64_t seed) {
  auto scope = std::make_unique<PageScope>();
  TableScreenServices services;
  services.settings = &settings;
  services.savedGames = &savedGames;
  services.scheduler = &scheduler;
  services.art = &testing::tableArt();
  services.clock = [seed] { return seed; };
  auto* page = Gtk::make_managed<TableScreen>(services, std::nullopt);
  scope->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  return {std::move(scope), [page]() -> TableGame& { return *page->game(); }, page->gameView(),
          page->promptOverlay()};
}

// What the store holds of the running match: the deal's number and its decisions so far.
struct Stored {
  int handNo = -1;
  size_t decisions = 0;
  bool operator<(const Stored& o) const {
    return handNo != o.handNo ? handNo < o.handNo : decisions < o.decisions;
  }
};

std::optional<Stored> storedMatch(testing::MemoryKeyValueStore& memory) {
  auto it = memory.values().find(kGameStateKey);
  if (it == memory.values().end()) return std::nullopt;
  const auto* text = std::get_if<std::string>(&it->second);
  if (!text) return std::nullopt;
  auto saved = SavedMatch::fromJson(nlohmann::ordered_json::parse(*text, nullptr, false));
  if (!saved) return std::nullopt;
  return Stored{saved->match.handNo, saved->decisions.size()};
}

// The answer the test gives, by its id: keep and play on wherever it can, and bid.
PromptAction* pickAnswer(PromptOverlay& overlay) {
  if (!overlay.panel()) return nullptr;
  const auto actions = testing::findAllVisible(*overlay.panel(), [](Gtk::Widget& w) {
    return dynamic_cast<PromptAction*>(&w) != nullptr && w.is_sensitive();
  });
  for (const char* id : {"ok", "play", "play-on", "stay-dark", "decline", "bid", "pass"}) {
    for (Gtk::Widget* w : actions)
      if (w->get_name() == std::string("prompt-action/") + id) return static_cast<PromptAction*>(w);
  }
  return actions.empty() ? nullptr : static_cast<PromptAction*>(actions.front());
}

// A point of the table where a click lands on `card` and on nothing above it.
std::optional<testing::Point> pointOnCard(TableGame& game, Card card) {
  auto sprite = game.view()->spriteOf(card);
  if (!sprite) return std::nullopt;
  for (double fy : {0.2, 0.4, 0.1}) {
    for (double fx : {0.5, 0.2, 0.1, 0.8, 0.9}) {
      const Vec2 p = sprite->toCanvas({sprite->size().x * fx, sprite->size().y * fy});
      if (game.cardAt(p) == card) return testing::Point{p.x, p.y};
    }
  }
  return std::nullopt;
}

class TableScreenPlayGuiTest : public testing::GuiTest {
 protected:
  // The page goes before the settings and the scheduler its table uses.
  void TearDown() override {
    window().remove();
    page_.page.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GuiTest::TearDown();
  }
  testing::MemoryKeyValueStore memory;
  SettingsStore settings{memory};
  KeyValueSavedMatchStore savedGames{settings.keyValueStore()};
  GlibScheduler scheduler;
  TablePage page_;
};

// A person's deal on the table screen: bids through the bid panel and its stepper, gives two cards
// and plays every own card by clicking them, while the saved game follows each decision.
TEST_F(TableScreenPlayGuiTest, AWholeDealByClicksAndTheSavedGameFollowsEachDecision) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  AppStrings::load(englishLocale());
  settings.setAnimationSpeed(AnimationSpeed::instant);
  settings.setConfirmSteps(true);  // nothing answers itself: every answer is a click
  page_ = openTablePage(settings, savedGames, scheduler, 20261216);
  TablePage& page = page_;
  mount(*page.page, 1280, 720);
  PromptOverlay& overlay = *page.overlay;
  Gtk::Widget& table = *page.table;

  int decisionClicks = 0;
  int grew = 0;
  int bids = 0;
  bool bidShot = false;
  bool trickShot = false;
  std::optional<int> giftDeal;
  int gifts = 0;
  int ownPlaysAfterGifts = 0;
  bool wholeDeal = false;
  int missedClicks = 0;
  // Each decision made by a click shows in the store; a new deal starts a new list.
  auto expectGrowth = [&](Stored before) {
    ++decisionClicks;
    if (testing::pumpUntil(
            [&] {
              auto now = storedMatch(memory);
              return now && before < *now;
            },
            milliseconds(10000))) {
      ++grew;
    }
  };
  auto current = [&] { return storedMatch(memory).value_or(Stored{}); };

  const gint64 end = g_get_monotonic_time() + 240'000'000;
  while (!wholeDeal && g_get_monotonic_time() < end) {
    testing::pumpFor(milliseconds(20));
    TableGame& game = page.game();
    if (giftDeal && ownPlaysAfterGifts >= 8 && current().handNo > *giftDeal) {
      wholeDeal = true;
      break;
    }
    if (game.hasPendingChoice()) {
      testing::pumpFor(milliseconds(150));  // the hand settles after the widow
      const auto& candidates = game.view()->selectableCards();
      std::optional<Card> pick;
      for (const Card& c : candidates) {
        const auto& chosen = game.chosenCards();
        if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) pick = c;
      }
      ASSERT_TRUE(pick);
      auto at = pointOnCard(game, *pick);
      ASSERT_TRUE(at) << "no free point on a card to give";
      const size_t chosenBefore = game.chosenCards().size();
      testing::realClick(table, *at);
      ASSERT_TRUE(testing::pumpUntil([&] {
        return !game.hasPendingChoice() || game.chosenCards().size() > chosenBefore;
      })) << "the click did not give the card";
      if (++gifts == 2) giftDeal = current().handNo;
      continue;
    }
    if (game.hasPendingPlay()) {
      testing::pumpFor(milliseconds(150));
      std::optional<testing::Point> at;
      for (const Card& c : game.view()->selectableCards()) {
        if ((at = pointOnCard(game, c))) break;
      }
      ASSERT_TRUE(at) << "no free point on a playable card";
      const Stored before = current();
      testing::realClick(table, *at);
      ASSERT_TRUE(testing::pumpUntil([&] { return !game.hasPendingPlay(); }))
          << "the click did not play the card";
      if (giftDeal) ++ownPlaysAfterGifts;
      expectGrowth(before);
      if (!trickShot) {
        auto inTrick = [&] {
          int n = 0;
          for (const auto& sprite : game.view()->cards()) n += sprite->zone == kZoneTrick;
          return n;
        };
        testing::pumpUntil([&] { return inTrick() >= 2; }, milliseconds(3000));
        testing::pumpFor(milliseconds(200));
        testing::Snapshot::ofScreen(window()).writePngIfAsked("table-screen-trick-1280x720");
        trickShot = true;
      }
      continue;
    }
    // The overlay shows a prompt on an idle turn after it came, and its answers wait half a
    // second before they take a click.
    Prompt* prompt = game.prompts().currentPrompt().get();
    if (!prompt || prompt->answered() || overlay.shownPrompt().get() != prompt ||
        !overlay.panelRect()) {
      continue;
    }
    testing::pumpFor(milliseconds(700));
    testing::settle(window());
    if (overlay.shownPrompt().get() != prompt || prompt->answered()) continue;
    const bool decision = dynamic_cast<BidPrompt*>(prompt) ||
                          dynamic_cast<ContractPrompt*>(prompt) ||
                          dynamic_cast<HiddenGamePrompt*>(prompt) ||
                          dynamic_cast<UnhidePrompt*>(prompt) || dynamic_cast<ClaimPrompt*>(prompt);
    if (auto* bid = dynamic_cast<BidPrompt*>(prompt); bid && bid->maximum >= bid->minimum) {
      // The stepper's last button goes to the highest bid.
      auto steppers = testing::findAllVisible(
          *overlay.panel(), [](Gtk::Widget& w) { return dynamic_cast<BidStepper*>(&w); });
      ASSERT_EQ(steppers.size(), 1u);
      BidStepperButton* last = static_cast<BidStepper*>(steppers[0])->buttons().back();
      if (bid->value().value() != bid->maximum) {
        testing::realClick(overlay, drawnCentre(overlay, *last));
        ASSERT_TRUE(testing::pumpUntil([&] { return bid->value().value() == bid->maximum; }))
            << "the stepper did not go to " << bid->maximum;
      }
      ++bids;
      if (!bidShot) {
        testing::settle(window());
        testing::Snapshot::ofScreen(window()).writePngIfAsked("table-screen-bid-1280x720");
        bidShot = true;
      }
    }
    PromptAction* answer = pickAnswer(overlay);
    ASSERT_NE(answer, nullptr);
    const Stored before = current();
    testing::realClick(overlay, drawnCentre(overlay, *answer));
    if (!testing::pumpUntil([&] { return prompt->answered(); }, milliseconds(3000))) {
      // The click came inside the answer's guard or before the panel was placed: again.
      ++missedClicks;
      continue;
    }
    if (decision) expectGrowth(before);
  }
  EXPECT_TRUE(wholeDeal) << "bids " << bids << ", gifts " << gifts << ", own cards after them "
                         << ownPlaysAfterGifts;
  EXPECT_GT(bids, 0);
  EXPECT_EQ(gifts, 2);
  EXPECT_GE(decisionClicks, 9);
  EXPECT_EQ(grew, decisionClicks) << "the saved game missed a decision";
  EXPECT_LE(missedClicks, 3) << "prompt buttons that did not answer";
}

// A drag through the real pointer, in 10-pixel steps: the raised card follows the pointer along
// the fan and the release plays the card raised last; a drag off the fan and up over the table
// lowers the card and plays nothing.
TEST_F(TableScreenPlayGuiTest, ARealDragAlongTheFanPlaysTheCardRaisedLast) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  AppStrings::load(englishLocale());
  settings.setAnimationSpeed(AnimationSpeed::instant);
  settings.setConfirmSteps(true);
  page_ = openTablePage(settings, savedGames, scheduler, 20261216);
  TablePage& page = page_;
  mount(*page.page, 1280, 720);
  PromptOverlay& overlay = *page.overlay;
  Gtk::Widget& table = *page.table;

  // Answers prompts and gifts by clicks until the player may play one of several cards.
  const gint64 end = g_get_monotonic_time() + 120'000'000;
  while (g_get_monotonic_time() < end) {
    testing::pumpFor(milliseconds(20));
    TableGame& game = page.game();
    if (game.hasPendingPlay() && game.view()->selectableCards().size() >= 2) break;
    if (game.hasPendingChoice()) {
      testing::pumpFor(milliseconds(150));
      for (const Card& c : game.view()->selectableCards()) {
        const auto& chosen = game.chosenCards();
        if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) continue;
        if (auto at = pointOnCard(game, c)) {
          const size_t before = chosen.size();
          testing::realClick(table, *at);
          testing::pumpUntil(
              [&] { return !game.hasPendingChoice() || game.chosenCards().size() > before; });
          break;
        }
      }
      continue;
    }
    if (game.hasPendingPlay()) {  // a single legal card: played by a click
      testing::pumpFor(milliseconds(150));
      if (auto at = pointOnCard(game, *game.view()->selectableCards().begin())) {
        testing::realClick(table, *at);
        testing::pumpUntil([&] { return !game.hasPendingPlay(); });
      }
      continue;
    }
    Prompt* prompt = game.prompts().currentPrompt().get();
    if (!prompt || prompt->answered() || overlay.shownPrompt().get() != prompt ||
        !overlay.panelRect()) {
      continue;
    }
    testing::pumpFor(milliseconds(700));
    testing::settle(window());
    if (overlay.shownPrompt().get() != prompt || prompt->answered()) continue;
    if (PromptAction* answer = pickAnswer(overlay)) {
      testing::realClick(overlay, drawnCentre(overlay, *answer));
      testing::pumpUntil([&] { return prompt->answered(); });
    }
  }
  TableGame& game = page.game();
  ASSERT_TRUE(game.hasPendingPlay() && game.view()->selectableCards().size() >= 2)
      << "no turn with a choice of cards";
  testing::pumpFor(milliseconds(150));
  TableView& view = *game.view();

  // The two legal cards furthest apart in the fan.
  std::vector<Card> legal(view.selectableCards().begin(), view.selectableCards().end());
  std::sort(legal.begin(), legal.end(), [&](Card a, Card b) {
    return view.spriteOf(a)->position().x < view.spriteOf(b)->position().x;
  });
  const Card first = legal.front();
  const Card last = legal.back();
  const auto from = pointOnCard(game, first);
  const auto to = pointOnCard(game, last);
  ASSERT_TRUE(from && to);
  auto raised = [&]() -> std::optional<Card> {
    if (!view.raisedCard()) return std::nullopt;
    return view.raisedCard()->card();
  };
  // Moves the held pointer in 10-pixel steps, letting every step arrive.
  testing::Point pointer = *from;
  auto moveBy = [&](double dx, double dy) {
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 10));
    const testing::Point start = pointer;
    for (int i = 1; i <= steps; ++i) {
      pointer = {start.x + dx * i / steps, start.y + dy * i / steps};
      testing::realMoveTo(table, pointer);
      testing::pumpFor(milliseconds(8));
    }
  };

  // Up over the table: the card is lowered on the way and the release plays nothing.
  testing::realPress(table, pointer);
  ASSERT_TRUE(testing::pumpUntil([&] { return raised() == first; })) << "the press raised nothing";
  moveBy(0, -300);
  EXPECT_TRUE(testing::pumpUntil([&] { return !raised(); })) << "the card stayed raised";
  testing::realRelease();
  testing::pumpFor(milliseconds(300));
  EXPECT_TRUE(game.hasPendingPlay()) << "a drag off the fan played a card";
  EXPECT_EQ(view.spriteOf(first)->zone, 0);

  // Along the fan: the raised card follows the pointer, and the release plays the last one.
  pointer = *from;
  testing::realPress(table, pointer);
  ASSERT_TRUE(testing::pumpUntil([&] { return raised() == first; }));
  moveBy(to->x - from->x, to->y - from->y);
  EXPECT_TRUE(testing::pumpUntil([&] { return raised() == last; }))
      << "the raised card did not follow the pointer";
  EXPECT_TRUE(game.hasPendingPlay()) << "the card went before the release";
  testing::settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("table-screen-drag-1280x720");
  testing::realRelease();
  ASSERT_TRUE(testing::pumpUntil([&] { return !game.hasPendingPlay(); }))
      << "the release played nothing";
  EXPECT_TRUE(testing::pumpUntil([&] { return view.spriteOf(last)->zone == kZoneTrick; }))
      << "another card than the one raised last went to the trick";
  EXPECT_EQ(view.spriteOf(first)->zone, 0);
}

}  // namespace
}  // namespace vellisar
