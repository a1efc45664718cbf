#include "toolkit/dialog_layer.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/guard.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/widget_bounds.h"

namespace vellisar {

namespace {

// Lays its one child along its bottom edge at a fraction of its own height.
class SheetFrame : public Gtk::Container {
 public:
  SheetFrame() { set_has_window(false); }
  ~SheetFrame() override {
    if (child_ != nullptr) gtk_widget_unparent(child_->gobj());
  }

  void setFraction(double fraction) {
    fraction_ = fraction;
    queue_resize();
  }
  double fraction() const { return fraction_; }

 protected:
  void on_add(Gtk::Widget* widget) override {
    child_ = widget;
    child_->set_parent(*this);
  }
  void on_remove(Gtk::Widget* widget) override {
    if (widget != child_) return;
    const bool visible = child_->get_visible();
    child_->unparent();
    child_ = nullptr;
    if (visible) queue_resize();
  }
  void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
    if (child_ != nullptr) callback(child_->gobj(), data);
  }
  GType child_type_vfunc() const override {
    return child_ == nullptr ? Gtk::Widget::get_type() : G_TYPE_NONE;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (child_ != nullptr) child_->get_preferred_width(minimum, natural);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    if (child_ == nullptr) return;
    int height = static_cast<int>(std::lround(allocation.get_height() * fraction_));
    int minimum = 0, natural = 0;
    child_->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
    height = std::max(height, std::min(minimum, allocation.get_height()));
    Gtk::Allocation child(allocation.get_x(), allocation.get_y() + allocation.get_height() - height,
                          allocation.get_width(), height);
    child_->size_allocate(child);
  }

 private:
  Gtk::Widget* child_ = nullptr;
  double fraction_ = 0.5;
};

// The pill of a sheet's drag handle.
class SheetHandle : public Gtk::DrawingArea {
 public:
  SheetHandle() {
    set_name("sheet-handle");
    set_size_request(-1, 24);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = 40, h = 4;
    const double x = (get_allocated_width() - w) / 2, y = (get_allocated_height() - h) / 2;
    auto style = get_style_context();
    const Gdk::RGBA colour = style->get_color(style->get_state());
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.6);
    cr->arc(x + h / 2, y + h / 2, h / 2, M_PI / 2, 3 * M_PI / 2);
    cr->arc(x + w - h / 2, y + h / 2, h / 2, -M_PI / 2, M_PI / 2);
    cr->close_path();
    cr->fill();
    return true;
  }
};

}  // namespace

struct DialogLayer::Dialog {
  std::unique_ptr<ResultSlot> slot;
  std::shared_ptr<Gtk::Widget> content;
  std::unique_ptr<Gtk::EventBox> barrier;
  DialogOptions options;
  const Route* owner = nullptr;
  // The time of the input event during which the dialog opened; 0 when none was running.
  guint32 openedAtEventTime = 0;
  // A press landed on the barrier, outside the dialog, and its release is awaited.
  bool barrierPressed = false;
  // Where the keyboard focus was when the dialog opened; it goes back there on close.
  Gtk::Widget* focusBefore = nullptr;
  std::shared_ptr<bool> open = std::make_shared<bool>(true);
  // Bottom sheets only.
  std::unique_ptr<SheetFrame> sheetFrame;
  std::unique_ptr<Gtk::Box> sheetBox;
  std::unique_ptr<SheetHandle> handle;
  Glib::RefPtr<Gtk::GestureDrag> drag;
  double dragStartFraction = 0;
  double minFraction = 0;
  double maxFraction = 1;

  Gtk::Widget& surface() const {
    return sheetBox ? static_cast<Gtk::Widget&>(*sheetBox) : *content;
  }

  void rememberFocus(Gtk::Widget* focus) {
    forgetFocus();
    focusBefore = focus;
    if (focusBefore) {
      g_object_add_weak_pointer(G_OBJECT(focusBefore->gobj()),
                                reinterpret_cast<gpointer*>(&focusBefore));
    }
  }
  void forgetFocus() {
    if (focusBefore) {
      g_object_remove_weak_pointer(G_OBJECT(focusBefore->gobj()),
                                   reinterpret_cast<gpointer*>(&focusBefore));
    }
    focusBefore = nullptr;
  }
  ~Dialog() { forgetFocus(); }

  // The first control once the dialog is laid out; the barrier holds the focus until then.
  void focusFirstControlSoon() {
    barrier->grab_focus();
    std::weak_ptr<bool> still = open;
    afterNextPaint(*barrier, [this, still] {
      if (still.expired() || !*still.lock()) return;
      if (windowFocus(*barrier) == barrier.get()) focusFirstControl(surface());
    });
  }
};

DialogLayer::DialogLayer(Navigator& navigator) : navigator_(navigator) {
  add(navigator_);
  navigator_.show();
  routeRemoved_ = navigator_.signalRouteRemoved().connect(
      [this](const Route& route) { closeDialogsOf(route); });
}

DialogLayer::~DialogLayer() {
  routeRemoved_.disconnect();
  // The pages beneath go with the layer: whatever resumes on the answers finds them gone.
  navigator_.unmountPages();
  auto open = std::move(dialogs_);
  dialogs_.clear();
  for (auto& dialog : open) {
    Gtk::Container::remove(*dialog->barrier);
    try {
      dialog->slot->finish({});
    } catch (...) {
    }
  }
  open.clear();
  remove();
}

DialogLayer* DialogLayer::of(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* layer = dynamic_cast<DialogLayer*>(w)) return layer;
  }
  return nullptr;
}

void DialogLayer::open(std::shared_ptr<Gtk::Widget> content, std::unique_ptr<ResultSlot> slot,
                       const DialogOptions& options, const SheetOptions* sheet) {
  if (!content) throw StateError("a dialog needs content");
  auto dialog = std::make_unique<Dialog>();
  dialog->slot = std::move(slot);
  dialog->content = std::move(content);
  dialog->options = options;
  dialog->owner = navigator_.topRoute();
  dialog->openedAtEventTime = gtk_get_current_event_time();
  dialog->barrier = std::make_unique<Gtk::EventBox>();
  Gtk::EventBox& barrier = *dialog->barrier;
  barrier.set_name(options.barrierName);
  barrier.set_visible_window(true);
  barrier.set_above_child(false);
  barrier.set_can_focus(true);
  barrier.set_app_paintable(true);
  barrier.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);

  if (sheet != nullptr) {
    dialog->minFraction = sheet->minFraction;
    dialog->maxFraction = sheet->maxFraction;
    dialog->sheetFrame = std::make_unique<SheetFrame>();
    dialog->sheetFrame->setFraction(std::clamp(sheet->initialFraction, 0.0, sheet->maxFraction));
    dialog->sheetBox = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    dialog->sheetBox->set_name("bottom-sheet");
    dialog->sheetBox->get_style_context()->add_class("bottom-sheet");
    dialog->handle = std::make_unique<SheetHandle>();
    dialog->sheetBox->pack_start(*dialog->handle, Gtk::PACK_SHRINK);
    dialog->sheetBox->pack_start(*dialog->content, Gtk::PACK_EXPAND_WIDGET);
    dialog->sheetFrame->add(*dialog->sheetBox);
    barrier.add(*dialog->sheetFrame);
    Dialog* d = dialog.get();
    d->drag = Gtk::GestureDrag::create(*d->handle);
    d->drag->signal_drag_begin().connect([this, d](double, double) {
      guardCallback("sheet drag", [&] { d->dragStartFraction = d->sheetFrame->fraction(); });
    });
    d->drag->signal_drag_update().connect([this, d](double, double dy) {
      guardCallback("sheet drag", [&] {
        const int height = get_allocated_height();
        if (height <= 0) return;
        setSheetFraction(*d->content, d->dragStartFraction - dy / height);
      });
    });
    d->drag->signal_drag_end().connect([this, d](double, double) {
      guardCallback("sheet drag", [&] { endSheetDrag(*d->content); });
    });
  } else {
    dialog->content->set_halign(Gtk::ALIGN_CENTER);
    dialog->content->set_valign(Gtk::ALIGN_CENTER);
    barrier.add(*dialog->content);
  }

  Dialog* d = dialog.get();
  barrier.signal_draw().connect([d](const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::RGBA& c = d->options.barrierColor;
    // Blended over the page, which shows through the barrier's own alpha.
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
    cr->paint();
    return false;
  }, false);  // before the default handler, which draws the dialog over the colour
  auto onBarrier = [d](GdkEventButton* event) {
    if (gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event)) != GTK_WIDGET(d->barrier->gobj()))
      return false;
    auto inside = boundsRelativeTo(d->surface(), *d->barrier);
    return !(inside && inside->contains(event->x, event->y));
  };
  // A whole click on the barrier closes the dialog: its press and its release, the press not
  // part of the click that opened the dialog. So neither the rest of that click nor of its
  // double click closes it again.
  barrier.signal_button_press_event().connect([this, d, onBarrier](GdkEventButton* event) {
    guardCallback("dialog barrier", [&] {
      d->barrierPressed = event->type == GDK_BUTTON_PRESS && onBarrier(event) &&
                          pressMayDismiss(*d->barrier, *event);
    });
    return true;  // nothing beneath a dialog takes presses
  });
  barrier.signal_button_release_event().connect([this, d, onBarrier](GdkEventButton* event) {
    guardCallback("dialog barrier", [&] {
      const bool click = std::exchange(d->barrierPressed, false) && onBarrier(event);
      if (click && d->options.barrierDismissible) closeDialog(d, {});
    });
    return true;
  });
  barrier.signal_key_press_event().connect([this, d](GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Escape) return false;
    guardCallback("dialog barrier", [&] {
      if (d->options.barrierDismissible && !dialogs_.empty() && dialogs_.back().get() == d) {
        closeDialog(d, {});
      }
    });
    return true;
  });

  d->rememberFocus(windowFocus(*this));
  add_overlay(barrier);
  barrier.show_all();
  dialogs_.push_back(std::move(dialog));
  // The dialog's first control, or the barrier itself, which takes Escape.
  d->focusFirstControlSoon();
}

bool DialogLayer::on_focus(Gtk::DirectionType direction) {
  if (dialogs_.empty()) return Gtk::Overlay::on_focus(direction);
  bool taken = false;
  guardCallback("dialog focus", [&] {
    Dialog& top = *dialogs_.back();
    taken = top.surface().child_focus(direction);
    // Past its last control the window starts again from the first; a dialog without any
    // keeps the focus on its barrier, which takes Escape.
    if (!taken && !holdsFocus(top.surface())) {
      top.barrier->grab_focus();
      taken = true;
    }
  });
  return taken;
}

DialogLayer::Dialog* DialogLayer::dialogOf(const Gtk::Widget& widget) const {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    for (const auto& dialog : dialogs_) {
      if (dialog->barrier.get() == w || dialog->content.get() == w) return dialog.get();
    }
  }
  return nullptr;
}

bool DialogLayer::pressMayDismiss(const Gtk::Widget& widget, const GdkEventButton& press) const {
  const Dialog* dialog = dialogOf(widget);
  if (dialog == nullptr) return false;
  if (press.type != GDK_BUTTON_PRESS) return false;  // the second or third of a multi-click
  // Synthesized events without a time (and dialogs opened outside any event) have nothing to
  // compare; X server times wrap, so the difference is taken unsigned.
  if (press.time == GDK_CURRENT_TIME || dialog->openedAtEventTime == GDK_CURRENT_TIME) return true;
  gint doubleClickMs = 400;
  g_object_get(gtk_settings_get_for_screen(const_cast<Gtk::Widget&>(widget).get_screen()->gobj()),
               "gtk-double-click-time", &doubleClickMs, nullptr);
  return press.time - dialog->openedAtEventTime >= static_cast<guint32>(doubleClickMs);
}

void DialogLayer::close(const Gtk::Widget& widget, std::any result) {
  if (Dialog* dialog = dialogOf(widget)) closeDialog(dialog, std::move(result));
}

void DialogLayer::closeTop(std::any result) {
  if (!dialogs_.empty()) closeDialog(dialogs_.back().get(), std::move(result));
}

void DialogLayer::closeDialog(Dialog* dialog, std::any result) {
  auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                         [dialog](const auto& d) { return d.get() == dialog; });
  if (it == dialogs_.end()) return;
  std::unique_ptr<Dialog> closing = std::move(*it);
  dialogs_.erase(it);
  *closing->open = false;
  Gtk::Container::remove(*closing->barrier);
  restoreFocus(*closing);
  // The content may still be held by its owner; it leaves the barrier either way.
  if (closing->sheetBox) {
    closing->sheetBox->remove(*closing->content);
  } else {
    closing->barrier->remove();
  }
  auto slot = std::move(closing->slot);
  // Closing often happens inside a handler of the dialog's own button: its widgets go on the
  // next idle turn, after that handler has returned.
  Glib::signal_idle().connect_once(
      [gone = std::shared_ptr<Dialog>(std::move(closing))]() mutable { gone.reset(); });
  slot->finish(std::move(result));
}

void DialogLayer::restoreFocus(Dialog& closed) {
  Gtk::Widget* before = closed.focusBefore;
  const bool usable = before != nullptr && before->is_ancestor(*this) &&
                      before->get_is_drawable() && before->is_sensitive();
  Dialog* top = dialogs_.empty() ? nullptr : dialogs_.back().get();
  if (usable && dialogOf(*before) == top) {
    before->grab_focus();
  } else if (top) {
    top->focusFirstControlSoon();
  } else {
    navigator_.focusTop();
  }
}

void DialogLayer::closeDialogsOf(const Route& route) {
  std::vector<Dialog*> owned;
  for (const auto& dialog : dialogs_) {
    if (dialog->owner == &route) owned.push_back(dialog.get());
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) closeDialog(*it, {});
}

Cairo::RefPtr<Cairo::ImageSurface> DialogLayer::pictureBeneath() {
  const int width = navigator_.get_allocated_width();
  const int height = navigator_.get_allocated_height();
  if (width <= 1 || height <= 1 || !navigator_.get_realized()) return {};
  const int scale = std::max(1, get_scale_factor());
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale);
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(navigator_.gobj()), cr->cobj());
  surface->flush();
  return surface;
}

void DialogLayer::setSheetFraction(const Gtk::Widget& widget, double fraction) {
  Dialog* dialog = dialogOf(widget);
  if (dialog == nullptr || !dialog->sheetFrame) return;
  dialog->sheetFrame->setFraction(std::clamp(fraction, 0.0, dialog->maxFraction));
}

void DialogLayer::endSheetDrag(const Gtk::Widget& widget) {
  Dialog* dialog = dialogOf(widget);
  if (dialog == nullptr || !dialog->sheetFrame) return;
  if (dialog->sheetFrame->fraction() < dialog->minFraction) closeDialog(dialog, {});
}

std::optional<double> DialogLayer::sheetFraction(const Gtk::Widget& widget) const {
  Dialog* dialog = dialogOf(widget);
  if (dialog == nullptr || !dialog->sheetFrame) return std::nullopt;
  return dialog->sheetFrame->fraction();
}

}  // namespace vellisar
