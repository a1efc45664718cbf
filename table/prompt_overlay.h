#pragma once
#include <gtkmm/container.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/notifier.h"
#include "engine2d/geometry.h"
#include "table/panel_placement.h"
#include "table/prompts.h"

namespace vellisar {

// What a table screen hands its prompt overlay; nothing of it is owned.
struct PromptOverlayInputs {
  // The prompt on screen (none: the overlay is empty and every tap reaches the table), and
  // what announces its changes.
  std::function<std::shared_ptr<Prompt>()> currentPrompt;
  Notifier* promptChanged = nullptr;
  // Raised after each layout change of the table: the layer is built anew.
  const Observable<int>* layoutTick = nullptr;
  std::function<std::optional<double>(PromptAnchor)> anchorY;
  // Read whenever a panel is built: the names follow the language and the room.
  std::function<std::vector<std::string>()> seatNames;
  std::function<std::optional<double>()> handTop;
  std::function<std::optional<double>()> bottomLimit;
  std::function<std::vector<Rect>()> baseObstacles;
  std::function<std::vector<std::vector<Rect>>()> obstacleGroups;
  std::function<void(double)> onPanelExtent;
  std::function<void()> onMainMenu;
  // Empty: no play again.
  std::function<void()> onPlayAgain;
};

// What the panel of a prompt is made from. The overlay's `onMainMenu` and `onPlayAgain` here
// acknowledge a game-over prompt first.
struct PromptPanelRequest {
  std::shared_ptr<Prompt> prompt;
  std::vector<std::string> seatNames;
  std::function<void()> onMainMenu;
  std::function<void()> onPlayAgain;
  bool shortScreen = false;
};
// Builds the panel of a prompt; null for none.
using PromptPanelFactory = std::function<std::unique_ptr<Gtk::Widget>(const PromptPanelRequest&)>;

// The layer over the whole table that shows the panel of the current prompt: it dims the
// table, takes every tap on the dim, and places the panel under its anchor or where it leaves
// the banner, bubbles and seat panels visible. A panel shrunk to fit is drawn through the
// scale from an offscreen window, and pointer input is mapped back through it, so panels stay
// ordinary widgets.
class PromptOverlay : public Gtk::Container {
 public:
  PromptOverlay(PromptOverlayInputs inputs, PromptPanelFactory makePanel);
  ~PromptOverlay() override;

  // The panel on screen, if any.
  Gtk::Widget* panel() const { return panel_.get(); }
  const std::shared_ptr<Prompt>& shownPrompt() const { return shown_; }
  double dim() const { return dim_; }
  // The panel's rectangle in the overlay's coordinates, as drawn (scaled).
  std::optional<Rect> panelRect() const;
  double panelScale() const { return scale_; }
  // Whether the overlay (not the toplevel) is lower than a regular screen.
  bool shortScreen() const;
  // Builds the layer for the prompt on screen now (the overlay does so on the next idle).
  void rebuildNow();

 protected:
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  enum class Kind { none, free, anchored, fill };

  void scheduleRebuild();
  void rebuild(bool promptChanged);
  void dropPanel();
  void place(Vec2 size);
  Vec2 measurePanel(double widthLimit) const;
  bool drawable() const;
  void afterFrame(std::function<void()> action);
  static void onAfterPaint(GdkFrameClock* clock, gpointer self);
  static GdkWindow* pickChild(GdkWindow* window, double x, double y, PromptOverlay* self);
  static void toEmbedder(GdkWindow* offscreen, double x, double y, double* ex, double* ey,
                         PromptOverlay* self);
  static void fromEmbedder(GdkWindow* offscreen, double ex, double ey, double* x, double* y,
                           PromptOverlay* self);
  static gboolean onDamage(GtkWidget* widget, GdkEvent* event, PromptOverlay* self);
  // A new panel takes the keyboard focus from the table beneath, and keeps it there: what it
  // covers takes no key, as it takes no tap.
  void focusPanelLater();
  void followParent();
  // While the panel is up, a focus that lands on what it covers (a side button a closing sheet
  // or page gives it back to) goes to the panel's first answer instead.
  void keepFocusInPanel(Gtk::Widget* focus);

  PromptOverlayInputs inputs_;
  PromptPanelFactory makePanel_;
  std::shared_ptr<Prompt> shown_;
  std::unique_ptr<Gtk::Widget> panel_;
  Kind kind_ = Kind::none;
  double dim_ = 0;
  std::optional<PanelPlacementBox> box_;
  std::optional<AnchoredPanelDelegate> anchored_;
  bool needsPlacement_ = true;
  bool builtShort_ = false;
  bool forcePanel_ = false;
  // The panel proper in the overlay: its top-left corner, its unscaled size and its scale.
  Vec2 panelOffset_;
  Vec2 panelSize_;
  double scale_ = 1;
  GdkWindow* offscreen_ = nullptr;
  GdkFrameClock* clock_ = nullptr;
  gulong afterPaintId_ = 0;
  std::vector<std::function<void()>> afterFrame_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<ListenerId> promptListener_;
  std::optional<ListenerId> tickListener_;
  sigc::connection idle_;
  sigc::connection parentFocus_;
  sigc::connection windowFocus_;
};

}  // namespace vellisar
