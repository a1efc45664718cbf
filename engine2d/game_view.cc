/*
 * Drives a Game from GTK's callbacks. A frame request queues a draw and installs a tick callback
 * if none is running; each tick steps the game by the time since the previous tick and queues a
 * draw, on_draw renders, and the frame clock's after-paint signal then tells the game it was
 * painted. The tick ends itself once the game needs no frame, and frameWanted starts it again.
 * Pointer events pass through the recognizer, which holds a reference to the same game.
 */
#include "engine2d/game_view.h"

#include <gdkmm/frameclock.h>

#include "base/guard.h"

namespace vellisar {

GameView::GameView(std::shared_ptr<Game> game, Scheduler& scheduler)
    : game_(std::move(game)), scheduler_(scheduler), recognizer_(*game_) {
  // Motion is asked for only while button 1 is held, so the motion handler needs no button check
  // of its own.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  signal_grab_broken_event().connect(sigc::mem_fun(*this, &GameView::grabBroken), false);
}

GameView::~GameView() {
  if (tickId_) remove_tick_callback(tickId_);
  // The after-paint handler carries a raw pointer to this view, so it must go before the view
  // does. on_unrealize zeroes both fields, so a handler it removed is not disconnected a second
  // time.
  if (clock_ && afterPaintId_) g_signal_handler_disconnect(clock_, afterPaintId_);
  game_->detach();
}

void GameView::on_map() {
  Gtk::DrawingArea::on_map();
  guardCallback("GameView map", [this] {
    if (!game_->isAttached()) {
      game_->attach(scheduler_, [this] { frameWanted(); });
      // on_size_allocate skips a game that is not attached, so a size allocated before the first
      // map reaches the game here.
      game_->resize({static_cast<double>(get_allocated_width()),
                     static_cast<double>(get_allocated_height())});
    }
    frameWanted();
  });
}

void GameView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  guardCallback("GameView resize", [this, &allocation] {
    if (game_->isAttached()) {
      game_->resize({static_cast<double>(allocation.get_width()),
                     static_cast<double>(allocation.get_height())});
    }
  });
}

void GameView::on_realize() {
  Gtk::DrawingArea::on_realize();
  // The frame clock belongs to the realized window, so it is looked up after the base class has
  // realized the widget and forgotten again on unrealize.
  clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (clock_) {
    afterPaintId_ =
        g_signal_connect(clock_, "after-paint", G_CALLBACK(&GameView::afterPaint), this);
  }
}

void GameView::on_unrealize() {
  if (clock_ && afterPaintId_) g_signal_handler_disconnect(clock_, afterPaintId_);
  clock_ = nullptr;
  afterPaintId_ = 0;
  Gtk::DrawingArea::on_unrealize();
}

void GameView::afterPaint(GdkFrameClock*, gpointer self) {
  auto* view = static_cast<GameView*>(self);
  guardCallback("GameView after paint", [view] {
    // The clock serves the whole window and signals after frames in which this view was not drawn,
    // too. The flag set by on_draw lets only this view's own frames through, once each.
    if (!view->painted_) return;
    view->painted_ = false;
    if (view->game_->isAttached()) view->game_->didPaint();
    // Read after didPaint, so that a frame asked for by work done there is not lost when the tick
    // has already ended.
    if (view->game_->needsFrame()) view->frameWanted();
  });
}

// Repeated calls add no second tick, because tickId_ is nonzero while one is installed. Clearing
// lastFrameTime_ makes the first tick after a pause step by 0 seconds instead of by the whole
// pause.
void GameView::frameWanted() {
  if (!get_mapped()) return;  // the next map asks again
  queue_draw();
  if (!tickId_) {
    lastFrameTime_.reset();
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &GameView::tick));
  }
}

bool GameView::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  bool more = false;
  guardCallback("GameView tick", [&] {
    const gint64 now = clock->get_frame_time();
    // Frame times are in microseconds: ticks 16,000 apart give a dt of 0.016 seconds.
    const double dt = lastFrameTime_ ? (now - *lastFrameTime_) / 1e6 : 0;
    lastFrameTime_ = now;
    auto keep = game_;  // a completion may end what shows the game
    keep->step(dt);
    // Drawn even when this was the last step needed, so the final state reaches the screen.
    queue_draw();
    more = keep->needsFrame();
  });
  // Returning false makes GTK drop the callback, so the id is zeroed to let frameWanted install a
  // new one and to keep the destructor from removing a dead id. `more` stays false unless the step
  // runs to its end.
  if (!more) {
    tickId_ = 0;
    lastFrameTime_.reset();
  }
  return more;
}

bool GameView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("GameView draw", [&] {
    if (!game_->isAttached()) return;
    game_->renderFrame(cr->cobj());
    painted_ = true;
    ++frames_;
  });
  return true;
}

bool GameView::on_button_press_event(GdkEventButton* event) {
  // GTK reports a double click as an extra event on top of the plain presses. Taking only the
  // plain type gives the recognizer one press for each release.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  guardCallback("GameView press", [&] { recognizer_.press({event->x, event->y}); });
  return true;
}

bool GameView::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  guardCallback("GameView release", [&] { recognizer_.release({event->x, event->y}); });
  return true;
}

bool GameView::on_motion_notify_event(GdkEventMotion* event) {
  guardCallback("GameView motion", [&] { recognizer_.motion({event->x, event->y}); });
  return true;
}

bool GameView::grabBroken(GdkEventGrabBroken*) {
  // Once the grab is lost the release may never arrive here, so the gesture is cancelled rather
  // than left open.
  guardCallback("GameView grab broken", [&] { recognizer_.cancel(); });
  return false;
}

double displayScaleFactor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may name no primary monitor, so monitor 0 is the second choice.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace vellisar
