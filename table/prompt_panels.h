#pragma once
// The panels of the table's prompts, one per prompt class, made by makePromptPanel.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "game/agreements.h"
#include "game/hand_record.h"
#include "table/prompt_panel_models.h"
#include "table/prompt_widgets.h"
#include "table/prompts.h"
#include "toolkit/animation_controller.h"

namespace vellisar {

// The standings' score log: the match's hands with the seat names and the match's agreements.
// An empty slot leaves the standings without one.
using ScoreLogSlot = std::function<std::unique_ptr<Gtk::Widget>(
    const std::vector<HandRecord>& history, const std::vector<std::string>& seatNames,
    const Agreements& agreements)>;

// What a panel needs beyond its prompt.
struct PromptPanelContext {
  // The panels' timers (answer guards, hold repeats, the countdown and the entrance).
  Scheduler* scheduler = nullptr;
  std::vector<std::string> seatNames;
  // The forms the texts give those names.
  SeatGenders seatGenders{};
  // The match's agreements, for the score log's barrel tags.
  Agreements agreements;
  std::function<void()> onMainMenu;
  // Empty: no "Play Again" (a network table).
  std::function<void()> onPlayAgain;
  bool shortScreen = false;
  ScoreLogSlot scoreLog;
  // Where the status pictures are; empty: the running bundle's.
  std::filesystem::path assetsDirectory;
};

// The panel of a prompt: a decision panel, the round-over panel or the game-over panel (which
// fills the whole overlay and takes every tap itself); nullptr for a prompt without one. The
// game-over actions acknowledge the prompt while it is open before they act.
std::unique_ptr<Gtk::Widget> makePromptPanel(const std::shared_ptr<Prompt>& prompt,
                                             const PromptPanelContext& context);

// A decision panel from its model: in the shared frame, or frameless.
class DecisionPanel : public Gtk::Box {
 public:
  DecisionPanel(DecisionPanelModel model, const PromptPanelContext& context);
  ~DecisionPanel() override;

  const DecisionPanelModel& model() const { return model_; }
  // The frame, none for a frameless panel.
  PromptPanel* frame() { return frame_; }
  BidStepper* stepper() { return stepper_; }
  std::vector<PromptAction*> actions() const { return actions_; }

 private:
  Gtk::Widget* body(const PromptPanelContext& context);

  DecisionPanelModel model_;
  PromptPanel* frame_ = nullptr;
  BidStepper* stepper_ = nullptr;
  std::vector<PromptAction*> actions_;
};

class RoundOverPanel : public Gtk::Box {
 public:
  RoundOverPanel(std::shared_ptr<RoundOverPrompt> prompt, const PromptPanelContext& context);
  const RoundOverModel& model() const { return model_; }
  PromptAction* ok() { return ok_; }

 private:
  std::shared_ptr<RoundOverPrompt> prompt_;
  RoundOverModel model_;
  PromptAction* ok_ = nullptr;
};

// The trophy of the game-over panel, scaled about its centre.
class TrophyBadge : public Gtk::DrawingArea {
 public:
  TrophyBadge();
  void setScale(double scale);
  double scale() const { return scale_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double scale_ = 0;
};

// Draws its child faded to `progress` and lowered by (1 - progress) x 16.
class RiseIn : public Gtk::Box {
 public:
  explicit RiseIn(Gtk::Widget& child);
  void setProgress(double progress);
  double progress() const { return progress_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double progress_ = 0;
};

// A scrolling column with a bobbing arrow at its foot while there is more below.
class ScrollPanelWithHint : public Gtk::Overlay {
 public:
  ScrollPanelWithHint(Scheduler& scheduler, Gtk::Widget& child);
  ~ScrollPanelWithHint() override;
  bool showsHint() const { return showHint_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  void check();

  Gtk::ScrolledWindow scroller_;
  Gtk::Box centring_{Gtk::ORIENTATION_VERTICAL};
  Gtk::DrawingArea hint_;
  std::unique_ptr<AnimationController> bounce_;
  std::unique_ptr<AnimationController> fade_;
  bool showHint_ = false;
  sigc::connection after_;
};

class GameOverPanel : public Gtk::EventBox {
 public:
  GameOverPanel(std::shared_ptr<GameOverPrompt> prompt, const PromptPanelContext& context);
  ~GameOverPanel() override;

  bool wide() const { return wide_; }
  const std::vector<StandingsRow>& standings() const { return standings_; }
  TrophyBadge& trophy() { return trophy_; }
  double entrance() const { return entrance_->value(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  // Page Up, Page Down, Home and End scroll the standings; the focus stays on the answers.
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void animate();
  void arrange(bool wide);

  std::shared_ptr<GameOverPrompt> prompt_;
  std::vector<StandingsRow> standings_;
  std::unique_ptr<AnimationController> entrance_;
  TrophyBadge trophy_;
  Gtk::Box head_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box actions_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<RiseIn> titleRise_;
  std::unique_ptr<RiseIn> headlineRise_;
  std::unique_ptr<RiseIn> standingsRise_;
  std::unique_ptr<RiseIn> actionsRise_;
  Gtk::Label title_;
  Gtk::Label headline_;
  std::unique_ptr<Gtk::Widget> layout_;
  // The scrolling part of the layout now shown.
  ScrollPanelWithHint* scroll_ = nullptr;
  Scheduler& scheduler_;
  bool wide_ = true;
  bool arranged_ = false;
  sigc::connection rearrange_;
};

}  // namespace vellisar
