#pragma once
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>

#include "base/scheduler.h"
#include "engine2d/game.h"
#include "engine2d/pointer_recognizer.h"

namespace vellisar {

// Shows a game in the UI. The first map attaches the game (its tree mounts and loads); the
// frame clock's ticks advance it only while it asks for frames; it paints at the widget's
// scale factor; pointer input becomes taps and drags. A covered (unmapped) view keeps its game
// with the ticks paused; only destroying the view detaches it.
class GameView : public Gtk::DrawingArea {
 public:
  GameView(std::shared_ptr<Game> game, Scheduler& scheduler);
  ~GameView() override;

  Game& game() const { return *game_; }
  // The device pixel ratio the game is painted at.
  double pixelRatio() const { return get_scale_factor(); }
  int framesDrawn() const { return frames_; }

 protected:
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  void on_realize() override;
  void on_unrealize() override;

 private:
  bool grabBroken(GdkEventGrabBroken* event);
  void frameWanted();
  bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  static void afterPaint(GdkFrameClock* clock, gpointer self);

  std::shared_ptr<Game> game_;
  Scheduler& scheduler_;
  PointerRecognizer recognizer_;
  guint tickId_ = 0;
  std::optional<gint64> lastFrameTime_;
  GdkFrameClock* clock_ = nullptr;
  gulong afterPaintId_ = 0;
  bool painted_ = false;
  int frames_ = 0;
};

// The scale factor of the default display's first monitor, 1 without a display.
double displayScaleFactor();

}  // namespace vellisar
