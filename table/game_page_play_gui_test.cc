#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/saved_match_store.h"
#include "game/saved_match.h"
#include "table/game_page.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;

// The single-player table page under test, reached only here: today the stand-in game page
// with its plain prompt buttons.
struct TablePage {
  std::unique_ptr<Gtk::Widget> page;
  // The page's table game as it is now.
  std::function<TableGame&()> game;
  // The widget that shows the table and takes the clicks on cards.
  Gtk::Widget* table = nullptr;
};

TablePage openTablePage(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
                        int64_t seed) {
  auto page = std::make_unique<GamePage>(settings, savedGames, scheduler, testing::tableArt(),
                                         [seed] { return seed; });
  GamePage* raw = page.get();
  Gtk::Widget* table = &raw->gameView();
  return {std::move(page), [raw]() -> TableGame& { return raw->game(); }, table};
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

// The visible prompt buttons, by label.
std::vector<Gtk::Button*> promptButtons(Gtk::Widget& page) {
  std::vector<Gtk::Button*> buttons;
  for (Gtk::Widget* w : testing::findAllVisible(page, [](Gtk::Widget& w) {
         return dynamic_cast<Gtk::Button*>(&w) && !dynamic_cast<Gtk::SpinButton*>(&w) &&
                w.is_sensitive();
       })) {
    auto* button = static_cast<Gtk::Button*>(w);
    if (!button->get_label().empty()) buttons.push_back(button);
  }
  return buttons;
}

// The answer the test gives: keep and play on wherever it can, and bid as high as allowed.
Gtk::Button* pickAnswer(const std::vector<Gtk::Button*>& buttons) {
  const std::vector<std::function<bool(const std::string&)>> order{
      [](const std::string& l) { return l == "Keep"; },
      [](const std::string& l) { return l.rfind("Keep ", 0) == 0; },
      [](const std::string& l) { return l == "Play"; },
      [](const std::string& l) { return l == "Play on"; },
      [](const std::string& l) { return l == "Continue"; },
      [](const std::string& l) { return l == "Decline"; },
      [](const std::string& l) { return l == "Stay dark"; },
      [](const std::string& l) { return l == "OK"; },
      [](const std::string& l) { return l == "Pass"; },
  };
  for (const auto& wanted : order) {
    for (Gtk::Button* b : buttons)
      if (wanted(b->get_label())) return b;
  }
  return buttons.empty() ? nullptr : buttons.front();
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

class GamePagePlayGuiTest : public testing::GuiTest {};

// A person's deal on the page: bids through the prompt buttons and the spin button, gives two
// cards and plays every own card by clicking them, while the saved game follows each decision.
TEST_F(GamePagePlayGuiTest, AWholeDealByClicksAndTheSavedGameFollowsEachDecision) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  AppStrings::load(englishLocale());
  testing::MemoryKeyValueStore memory;
  SettingsStore settings(memory);
  settings.setAnimationSpeed(AnimationSpeed::instant);
  settings.setConfirmSteps(true);  // nothing answers itself: every answer is a click
  KeyValueSavedMatchStore savedGames(settings.keyValueStore());
  GlibScheduler scheduler;
  TablePage page = openTablePage(settings, savedGames, scheduler, 20261216);
  mount(*page.page, 1280, 720);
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
        testing::Snapshot::ofScreen(window()).writePngIfAsked("game-page-trick-1280x720");
        trickShot = true;
      }
      continue;
    }
    // The bar changes on an idle turn after its prompt: answer only what it shows now.
    Prompt* prompt = game.prompts().currentPrompt().get();
    if (!prompt || prompt->answered()) continue;
    testing::settle(window());
    if (game.prompts().currentPrompt().get() != prompt) continue;
    const auto buttons = promptButtons(*page.page);
    if (buttons.empty()) continue;
    Gtk::Button* answer = pickAnswer(buttons);
    ASSERT_NE(answer, nullptr);
    const bool decision = dynamic_cast<BidPrompt*>(prompt) ||
                          dynamic_cast<ContractPrompt*>(prompt) ||
                          dynamic_cast<HiddenGamePrompt*>(prompt) ||
                          dynamic_cast<UnhidePrompt*>(prompt) || dynamic_cast<ClaimPrompt*>(prompt);
    if (auto* bid = dynamic_cast<BidPrompt*>(prompt); bid && answer->get_label() == "OK") {
      // The highest bid the spin button offers.
      auto spins = testing::findAllVisible(
          *page.page, [](Gtk::Widget& w) { return dynamic_cast<Gtk::SpinButton*>(&w); });
      ASSERT_EQ(spins.size(), 1u);
      static_cast<Gtk::SpinButton*>(spins[0])->set_value(bid->maximum);
      ++bids;
      if (!bidShot) {
        testing::settle(window());
        testing::Snapshot::ofScreen(window()).writePngIfAsked("game-page-bid-stand-in-1280x720");
        bidShot = true;
      }
    }
    const Stored before = current();
    testing::realClick(*answer);
    if (!testing::pumpUntil([&] { return prompt->answered(); }, milliseconds(3000))) {
      // The bar was still the previous prompt's; it is asked again on the next turn.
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

}  // namespace
}  // namespace vellisar
