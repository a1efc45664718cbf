#include "table/prompt_overlay.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/guard.h"
#include "table/prompt_widgets.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

constexpr double kDimFree = 0.4;
constexpr double kDimAnchored = 0.12;
// The offscreen window reaches this far past the panel on every side: the focus rings that the
// app's controls draw outside themselves show whole on a panel without a frame.
constexpr int kRingRoom = 5;

}  // namespace

PromptOverlay::PromptOverlay(PromptOverlayInputs inputs, PromptPanelFactory makePanel)
    : inputs_(std::move(inputs)), makePanel_(std::move(makePanel)) {
  set_name("prompt-overlay");
  set_has_window(true);
  // Shown exactly while a panel is: a page's show_all leaves it alone.
  set_no_show_all(true);
  set_redraw_on_allocate(true);
  if (inputs_.promptChanged) {
    promptListener_ = inputs_.promptChanged->addListener([this] { scheduleRebuild(); });
  }
  if (inputs_.layoutTick) {
    tickListener_ = const_cast<Observable<int>*>(inputs_.layoutTick)->addListener([this] {
      scheduleRebuild();
    });
  }
  g_signal_connect(gobj(), "damage-event", G_CALLBACK(&PromptOverlay::onDamage), this);
  signal_parent_changed().connect([this](Gtk::Widget*) { followParent(); });
  rebuild(true);
}

PromptOverlay::~PromptOverlay() {
  *alive_ = false;
  idle_.disconnect();
  parentFocus_.disconnect();
  windowFocus_.disconnect();
  if (promptListener_) inputs_.promptChanged->removeListener(*promptListener_);
  if (tickListener_) {
    const_cast<Observable<int>*>(inputs_.layoutTick)->removeListener(*tickListener_);
  }
  dropPanel();
}

void PromptOverlay::scheduleRebuild() {
  // A panel's own click may end its prompt: the panel goes once that click is over.
  if (idle_.connected()) return;
  idle_ = Glib::signal_idle().connect([this] {
    guardCallback("prompt overlay", [this] { rebuildNow(); });
    return false;
  });
}

void PromptOverlay::rebuildNow() {
  idle_.disconnect();
  std::shared_ptr<Prompt> current = inputs_.currentPrompt ? inputs_.currentPrompt() : nullptr;
  if (current && current->answered()) current = nullptr;
  rebuild(current != shown_ || std::exchange(forcePanel_, false));
}

bool PromptOverlay::shortScreen() const {
  // Hidden between prompts it has no allocation of its own; it always fills its parent.
  int height = get_allocated_height();
  if (height <= 1 && get_parent()) height = get_parent()->get_allocated_height();
  return isShortScreen(height);
}

void PromptOverlay::dropPanel() {
  if (!panel_) return;
  if (panel_->get_parent()) panel_->unparent();
  panel_.reset();
}

void PromptOverlay::rebuild(bool promptChanged) {
  std::shared_ptr<Prompt> prompt = inputs_.currentPrompt ? inputs_.currentPrompt() : nullptr;
  if (prompt && prompt->answered()) prompt = nullptr;
  const bool shortScreen = this->shortScreen();
  if (promptChanged) {
    dropPanel();
    box_.reset();
    anchored_.reset();
    shown_ = prompt;
    kind_ = Kind::none;
    if (prompt && makePanel_) {
      PromptPanelRequest request{
          prompt,
          inputs_.seatNames ? inputs_.seatNames() : std::vector<std::string>{},
          {},
          {},
          shortScreen};
      if (dynamic_cast<GameOverPrompt*>(prompt.get())) {
        // Leaving the table first ends the prompt the way its own button would.
        std::weak_ptr<Prompt> weak = prompt;
        auto acknowledged = [weak](const std::function<void()>& then) {
          if (auto p = weak.lock()) {
            if (!p->answered()) {
              if (auto* ack = dynamic_cast<AcknowledgePrompt*>(p.get())) ack->acknowledge();
            }
          }
          if (then) then();
        };
        request.onMainMenu = [acknowledged, f = inputs_.onMainMenu] { acknowledged(f); };
        if (inputs_.onPlayAgain) {
          request.onPlayAgain = [acknowledged, f = inputs_.onPlayAgain] { acknowledged(f); };
        }
      }
      panel_ = makePanel_(request);
    }
    if (panel_) {
      // Its windows go into the offscreen one: the parent window comes first.
      if (offscreen_) panel_->set_parent_window(Glib::wrap(offscreen_, true));
      panel_->set_parent(*this);
      panel_->show();
    }
    builtShort_ = shortScreen;
  }
  if (!panel_ || !prompt) {
    kind_ = Kind::none;
    dim_ = 0;
    // Empty: every tap reaches the table.
    set_visible(false);
    return;
  }
  set_visible(true);
  if (promptChanged) focusPanelLater();

  if (dynamic_cast<GameOverPrompt*>(prompt.get())) {
    kind_ = Kind::fill;
    dim_ = 0;
    needsPlacement_ = true;
    queue_resize();
    return;
  }
  std::optional<double> anchorY;
  if (auto anchor = prompt->anchor(); anchor && inputs_.anchorY) anchorY = inputs_.anchorY(*anchor);
  dim_ = anchorY ? kDimAnchored : kDimFree;
  const auto handTop = inputs_.handTop ? inputs_.handTop() : std::nullopt;
  const auto bottomLimit = inputs_.bottomLimit ? inputs_.bottomLimit() : std::nullopt;
  AfterFrame later = [this](std::function<void()> f) { afterFrame(std::move(f)); };

  if (anchorY) {
    kind_ = Kind::anchored;
    AnchoredPanelDelegate next(*anchorY, handTop, bottomLimit, inputs_.onPanelExtent, later);
    if (!anchored_ || next.needsRelayout(*anchored_)) needsPlacement_ = true;
    anchored_.emplace(std::move(next));
  } else {
    kind_ = Kind::free;
    PanelPlacement config;
    const bool roundOver = dynamic_cast<RoundOverPrompt*>(prompt.get()) != nullptr;
    if (!roundOver) {
      config.handTop = handTop;
      config.bottomLimit = bottomLimit;
      if (inputs_.baseObstacles) config.baseObstacles = inputs_.baseObstacles();
      if (inputs_.obstacleGroups) config.obstacleGroups = inputs_.obstacleGroups();
    }
    // A desktop window reports no safe-area insets.
    config.topLimit = 8;
    config.bottomReserve = 8;
    config.margin = shortScreen ? 8 : 16;
    config.onPanelExtent = inputs_.onPanelExtent;
    if (!box_) {
      box_.emplace(std::move(config), later);
      needsPlacement_ = true;
    } else if (box_->setConfig(std::move(config))) {
      needsPlacement_ = true;
    }
  }
  queue_draw();
  if (needsPlacement_) queue_resize();
}

Vec2 PromptOverlay::measurePanel(double widthLimit) const {
  int minWidth = 0;
  int natWidth = 0;
  panel_->get_preferred_width(minWidth, natWidth);
  // A framed panel keeps 24 clear on either side of the width it is offered.
  const PromptPanel* frame = promptPanelFrame(*panel_);
  const double limit = frame ? promptPanelWidth(frame->width(), widthLimit) : widthLimit;
  const int width = std::max(minWidth, std::min(natWidth, static_cast<int>(std::floor(limit))));
  int minHeight = 0;
  int natHeight = 0;
  panel_->get_preferred_height_for_width(width, minHeight, natHeight);
  return {static_cast<double>(width), static_cast<double>(std::max(minHeight, natHeight))};
}

void PromptOverlay::place(Vec2 size) {
  scale_ = 1;
  if (kind_ == Kind::fill) {
    panelOffset_ = {0, 0};
    panelSize_ = size;
    return;
  }
  if (kind_ == Kind::anchored && anchored_) {
    panelSize_ = measurePanel(size.x);
    panelOffset_ = anchored_->place(size, panelSize_);
    return;
  }
  if (kind_ == Kind::free && box_) {
    const double m = box_->config().margin;
    PanelPlacementBox::Measure measure = [this, m](double limit) {
      const Vec2 panel = measurePanel(std::max(limit - 2 * m, 0.0));
      return Vec2{panel.x + 2 * m, panel.y + 2 * m};
    };
    box_->performLayout(size, measure);
    scale_ = box_->scale();
    const Vec2 child = box_->childSize();
    panelSize_ = {std::max(child.x - 2 * m, 1.0), std::max(child.y - 2 * m, 1.0)};
    panelOffset_ = {box_->childOffset().x + m * scale_, box_->childOffset().y + m * scale_};
  }
}

bool PromptOverlay::drawable() const {
  // A window too low for any panel gives no usable scale: the panel is not shown then.
  return panel_ && kind_ != Kind::none && std::isfinite(scale_) && scale_ > 0.01;
}

std::optional<Rect> PromptOverlay::panelRect() const {
  if (!drawable()) return std::nullopt;
  return Rect{panelOffset_.x, panelOffset_.y, panelSize_.x * scale_, panelSize_.y * scale_};
}

void PromptOverlay::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (get_realized()) {
    get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                              allocation.get_height());
  }
  if (!panel_ || kind_ == Kind::none) return;
  if (kind_ != Kind::fill && isShortScreen(allocation.get_height()) != builtShort_) {
    // The panel and its margin follow the overlay's own height. The game-over panel has no
    // short form: built anew it would play its entrance again.
    forcePanel_ = true;
    scheduleRebuild();
  }
  const Vec2 size{static_cast<double>(allocation.get_width()),
                  static_cast<double>(allocation.get_height())};
  // An allocation comes from a new configuration (the rebuild asked for it), a new size, or
  // the panel's own new size: each is placed anew. A rebuild that changed nothing asks for none.
  place(size);
  needsPlacement_ = false;
  const int w = std::max(1, static_cast<int>(std::lround(panelSize_.x)));
  const int h = std::max(1, static_cast<int>(std::lround(panelSize_.y)));
  if (offscreen_) gdk_window_resize(offscreen_, w + 2 * kRingRoom, h + 2 * kRingRoom);
  // Measured above; the allocation is the panel's own size inside the offscreen window.
  int minWidth = 0;
  int natWidth = 0;
  panel_->get_preferred_width(minWidth, natWidth);
  int minHeight = 0;
  int natHeight = 0;
  panel_->get_preferred_height_for_width(w, minHeight, natHeight);
  Gtk::Allocation inner(kRingRoom, kRingRoom, w, h);
  panel_->size_allocate(inner);
  queue_draw();
}

void PromptOverlay::on_realize() {
  set_realized(true);
  const Gtk::Allocation a = get_allocation();
  GdkWindowAttr attributes{};
  attributes.x = a.get_x();
  attributes.y = a.get_y();
  attributes.width = a.get_width();
  attributes.height = a.get_height();
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(GTK_WIDGET(gobj()));
  attributes.event_mask = gtk_widget_get_events(GTK_WIDGET(gobj())) | GDK_EXPOSURE_MASK |
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                          GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_TOUCH_MASK |
                          GDK_SMOOTH_SCROLL_MASK;
  const int mask = GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL;
  GdkWindow* window =
      gdk_window_new(gtk_widget_get_parent_window(GTK_WIDGET(gobj())), &attributes, mask);
  gtk_widget_set_window(GTK_WIDGET(gobj()), window);
  gtk_widget_register_window(GTK_WIDGET(gobj()), window);
  g_signal_connect(window, "pick-embedded-child", G_CALLBACK(&PromptOverlay::pickChild), this);

  GdkWindowAttr off{};
  off.x = 0;
  off.y = 0;
  off.width = std::max(1, static_cast<int>(panelSize_.x)) + 2 * kRingRoom;
  off.height = std::max(1, static_cast<int>(panelSize_.y)) + 2 * kRingRoom;
  off.window_type = GDK_WINDOW_OFFSCREEN;
  off.wclass = GDK_INPUT_OUTPUT;
  off.event_mask = attributes.event_mask;
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(gobj()));
  off.visual = gdk_screen_get_rgba_visual(screen);
  int offMask = GDK_WA_X | GDK_WA_Y;
  if (off.visual) offMask |= GDK_WA_VISUAL;
  offscreen_ = gdk_window_new(gdk_screen_get_root_window(screen), &off, offMask);
  gtk_widget_register_window(GTK_WIDGET(gobj()), offscreen_);
  if (panel_) panel_->set_parent_window(Glib::wrap(offscreen_, true));
  gdk_offscreen_window_set_embedder(offscreen_, window);
  g_signal_connect(offscreen_, "to-embedder", G_CALLBACK(&PromptOverlay::toEmbedder), this);
  g_signal_connect(offscreen_, "from-embedder", G_CALLBACK(&PromptOverlay::fromEmbedder), this);
  gdk_window_show(offscreen_);

  clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (clock_) {
    afterPaintId_ =
        g_signal_connect(clock_, "after-paint", G_CALLBACK(&PromptOverlay::onAfterPaint), this);
  }
}

void PromptOverlay::on_unrealize() {
  if (clock_ && afterPaintId_) g_signal_handler_disconnect(clock_, afterPaintId_);
  clock_ = nullptr;
  afterPaintId_ = 0;
  if (panel_ && panel_->get_realized()) gtk_widget_unrealize(panel_->gobj());
  if (offscreen_) {
    gtk_widget_unregister_window(GTK_WIDGET(gobj()), offscreen_);
    gdk_window_destroy(offscreen_);
    offscreen_ = nullptr;
  }
  Gtk::Container::on_unrealize();
}

void PromptOverlay::followParent() {
  parentFocus_.disconnect();
  Gtk::Widget* parent = get_parent();
  if (parent == nullptr) return;
  // Tab on the table while a panel is shown goes round the panel's controls only.
  parentFocus_ = parent->signal_focus().connect(
      [this, parent](Gtk::DirectionType direction) {
        if (!panel_ || !get_visible()) return false;
        g_signal_stop_emission_by_name(parent->gobj(), "focus");
        return child_focus(direction);
      },
      false);
}

void PromptOverlay::focusPanelLater() {
  // Once the panel is laid out: Tab goes by where its controls are.
  std::weak_ptr<bool> alive = alive_;
  const Gtk::Widget* panel = panel_.get();
  afterNextPaint(*this, [this, alive, panel] {
    if (alive.expired() || !*alive.lock()) return;
    guardCallback("prompt focus", [this, panel] {
      Gtk::Widget* page = get_parent();
      if (!panel_ || panel_.get() != panel || !panel_->get_mapped() || page == nullptr) return;
      // A dialog over the table keeps its focus; the table's own controls give theirs up.
      if (windowFocus(*this) != nullptr && !holdsFocus(*page)) return;
      if (holdsFocus(*page) && !holdsFocus(*panel_)) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
      }
      focusFirstControl(*panel_);
    });
  });
}

void PromptOverlay::on_map() {
  Gtk::Container::on_map();
  // A sibling realized after the overlay (the game view under it maps later) has its window
  // stacked above ours: the layer goes back on top, with the window a Gtk::Overlay keeps for it.
  get_window()->raise();
  if (dynamic_cast<Gtk::Overlay*>(get_parent())) {
    if (GdkWindow* holder = gdk_window_get_parent(get_window()->gobj());
        holder && holder != get_parent()->get_window()->gobj()) {
      gdk_window_raise(holder);
    }
  }
  if (panel_ && panel_->get_visible() && !panel_->get_mapped()) panel_->map();
  windowFocus_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    windowFocus_ = window->signal_set_focus().connect(
        [this](Gtk::Widget* focus) {
          guardCallback("prompt focus", [this, focus] { keepFocusInPanel(focus); });
        },
        true);
  }
}

void PromptOverlay::on_unmap() {
  windowFocus_.disconnect();
  Gtk::Container::on_unmap();
}

void PromptOverlay::keepFocusInPanel(Gtk::Widget* focus) {
  Gtk::Widget* page = get_parent();
  if (focus == nullptr || page == nullptr || !panel_ || !panel_->get_mapped()) return;
  if (!focus->is_ancestor(*page) || focus->is_ancestor(*this)) return;
  focusFirstControl(*panel_);
}

bool PromptOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  GtkWidget* self = GTK_WIDGET(gobj());
  if (gtk_cairo_should_draw_window(cr->cobj(), get_window()->gobj())) {
    if (dim_ > 0) {
      cr->set_source_rgba(0, 0, 0, dim_);
      cr->paint();
    }
    if (drawable() && offscreen_) {
      cairo_surface_t* surface = gdk_offscreen_window_get_surface(offscreen_);
      if (surface) {
        cr->save();
        cr->translate(panelOffset_.x, panelOffset_.y);
        if (scale_ != 1) cr->scale(scale_, scale_);
        cairo_set_source_surface(cr->cobj(), surface, -kRingRoom, -kRingRoom);
        // A shrunk panel is smoothed; one at scale 1 is copied pixel for pixel.
        if (scale_ == 1)
          cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_NEAREST);
        cr->rectangle(-kRingRoom, -kRingRoom, panelSize_.x + 2 * kRingRoom,
                      panelSize_.y + 2 * kRingRoom);
        cr->fill();
        cr->restore();
      }
    }
  } else if (offscreen_ && gtk_cairo_should_draw_window(cr->cobj(), offscreen_)) {
    if (panel_) gtk_container_propagate_draw(GTK_CONTAINER(self), panel_->gobj(), cr->cobj());
  }
  return false;
}

bool PromptOverlay::on_button_press_event(GdkEventButton*) {
  // The dim takes every tap: nothing under the overlay sees it.
  return true;
}

bool PromptOverlay::on_button_release_event(GdkEventButton*) { return true; }

void PromptOverlay::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  if (panel_) callback(panel_->gobj(), data);
}

void PromptOverlay::on_add(Gtk::Widget*) {
  // Panels come only from the factory.
}

void PromptOverlay::on_remove(Gtk::Widget* child) {
  // A panel destroyed from outside leaves; the overlay still owns and deletes it.
  if (panel_ && child == panel_.get()) panel_->unparent();
}

GType PromptOverlay::child_type_vfunc() const { return G_TYPE_NONE; }

Gtk::SizeRequestMode PromptOverlay::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void PromptOverlay::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void PromptOverlay::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void PromptOverlay::afterFrame(std::function<void()> action) {
  afterFrame_.push_back(std::move(action));
  if (clock_) {
    queue_draw();
    return;
  }
  // Not on screen: no frame will come, so the next turn stands for it.
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_idle().connect_once([this, alive] {
    if (alive.expired()) return;
    onAfterPaint(nullptr, this);
  });
}

void PromptOverlay::onAfterPaint(GdkFrameClock*, gpointer data) {
  auto* self = static_cast<PromptOverlay*>(data);
  if (self->afterFrame_.empty()) return;
  auto actions = std::move(self->afterFrame_);
  self->afterFrame_.clear();
  for (auto& action : actions) guardCallback("panel extent", action);
}

GdkWindow* PromptOverlay::pickChild(GdkWindow*, double x, double y, PromptOverlay* self) {
  GdkWindow* picked = nullptr;
  guardCallback("prompt overlay pick", [&] {
    const auto rect = self->panelRect();
    if (rect && rect->contains({x, y})) picked = self->offscreen_;
  });
  return picked;
}

void PromptOverlay::toEmbedder(GdkWindow*, double x, double y, double* ex, double* ey,
                               PromptOverlay* self) {
  *ex = self->panelOffset_.x + (x - kRingRoom) * self->scale_;
  *ey = self->panelOffset_.y + (y - kRingRoom) * self->scale_;
}

void PromptOverlay::fromEmbedder(GdkWindow*, double ex, double ey, double* x, double* y,
                                 PromptOverlay* self) {
  const double s = self->scale_ > 0 ? self->scale_ : 1;
  *x = (ex - self->panelOffset_.x) / s + kRingRoom;
  *y = (ey - self->panelOffset_.y) / s + kRingRoom;
}

gboolean PromptOverlay::onDamage(GtkWidget*, GdkEvent*, PromptOverlay* self) {
  // The panel drew into its offscreen window: the overlay shows the new picture.
  if (self->get_realized()) gdk_window_invalidate_rect(self->get_window()->gobj(), nullptr, FALSE);
  return TRUE;
}

}  // namespace vellisar
