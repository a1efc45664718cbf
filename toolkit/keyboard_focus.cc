/*
 * Decides which control has the keyboard focus and how keys move it or scroll. To focus a fresh
 * page, the old focus and the containers' memory of it are cleared, then a marked control is
 * sought, and failing that GTK's own Tab search picks one. That search needs a finished layout,
 * which is why an action can be put off until after a paint. Custom Tab orders and page keys work
 * apart from this, on the signal or event they are given.
 */
#include "toolkit/keyboard_focus.h"

#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "base/guard.h"

namespace vellisar {
namespace {

// Null when the topmost ancestor is not a window, as for a widget not yet placed in one.
Gtk::Window* windowOf(const Gtk::Widget& widget) {
  return dynamic_cast<Gtk::Window*>(const_cast<Gtk::Widget&>(widget).get_toplevel());
}

// Containers keep the child that last held the focus, and Tab starts from it.
void forgetFocusChildren(Gtk::Widget& widget) {
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (container == nullptr) return;
  gtk_container_set_focus_child(container->gobj(), nullptr);
  // Unlike get_children, forall also reaches a container's internal children, which may remember a
  // focus too.
  gtk_container_forall(
      container->gobj(),
      [](GtkWidget* child, gpointer) {
        if (Gtk::Widget* wrapped = Glib::wrap(child)) forgetFocusChildren(*wrapped);
      },
      nullptr);
}

constexpr char kStartWithFocus[] = "vellisar-start-with-focus";

// The first control below `widget` marked to start with the focus that can take it now.
Gtk::Widget* markedControl(Gtk::Widget& widget) {
  // Drawable means visible and mapped, so a hidden or insensitive branch is skipped whole, with
  // the marks inside it.
  if (!widget.get_is_drawable() || !widget.is_sensitive()) return nullptr;
  if (g_object_get_data(G_OBJECT(widget.gobj()), kStartWithFocus) != nullptr &&
      widget.get_can_focus()) {
    return &widget;
  }
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (container == nullptr) return nullptr;
  for (Gtk::Widget* child : container->get_children()) {
    if (Gtk::Widget* marked = markedControl(*child)) return marked;
  }
  return nullptr;
}

}  // namespace

Gtk::Widget* windowFocus(const Gtk::Widget& widget) {
  Gtk::Window* window = windowOf(widget);
  return window ? window->get_focus() : nullptr;
}

bool holdsFocus(const Gtk::Widget& root) {
  const Gtk::Widget* focus = windowFocus(root);
  // is_ancestor does not count a widget as its own ancestor, hence the separate test for root
  // itself.
  return focus != nullptr && (focus == &root || focus->is_ancestor(const_cast<Gtk::Widget&>(root)));
}

bool focusFirstControl(Gtk::Widget& root) {
  Gtk::Window* window = windowOf(root);
  if (window == nullptr) return false;
  // Comes before the mapped check, so a root that is off screen gives up its focus as well.
  if (holdsFocus(root)) window->unset_focus();
  if (!root.get_mapped()) return false;
  forgetFocusChildren(root);
  if (Gtk::Widget* marked = markedControl(root)) {
    marked->grab_focus();
    return true;
  }
  return root.child_focus(Gtk::DIR_TAB_FORWARD);
}

void startWithFocus(Gtk::Widget& control) {
  g_object_set_data(G_OBJECT(control.gobj()), kStartWithFocus, GINT_TO_POINTER(1));
}

void afterNextPaint(Gtk::Widget& widget, std::function<void()> action) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (clock == nullptr) {
    action();
    return;
  }
  struct Pending {
    std::function<void()> action;
    GdkFrameClock* clock;
    gulong id = 0;
  };
  // The reference keeps the clock alive until the handler has run, even if the widget goes first.
  auto* pending = new Pending{std::move(action), GDK_FRAME_CLOCK(g_object_ref(clock))};
  pending->id =
      g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                         auto* p = static_cast<Pending*>(data);
                         g_signal_handler_disconnect(p->clock, p->id);
                         g_object_unref(p->clock);
                         // Moved out so that the record is already freed when the action runs,
                         // whatever the action does.
                         std::function<void()> run = std::move(p->action);
                         delete p;
                         guardCallback("after paint", run);
                       }),
                       pending);
  // Without this request a clock with nothing to redraw might not tick, and the action would keep
  // waiting.
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void setTabOrder(Gtk::Widget& container, std::vector<Gtk::Widget*> order) {
  container.signal_focus().connect(
      [&container, order](Gtk::DirectionType direction) {
        if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return false;
        // Returning false alone would let GTK's default handler move the focus by position. With
        // the emission stopped, false means that the focus leaves the container.
        g_signal_stop_emission_by_name(container.gobj(), "focus");
        std::vector<Gtk::Widget*> children = order;
        // With order A, B, C and the focus in B, Shift+Tab gives C, B, A and tries B, then A.
        if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(children.begin(), children.end());
        // From the child that holds the focus now, if one does.
        auto from = std::find_if(children.begin(), children.end(),
                                 [](Gtk::Widget* child) { return holdsFocus(*child); });
        if (from == children.end()) from = children.begin();
        for (auto it = from; it != children.end(); ++it) {
          Gtk::Widget& child = **it;
          // The child with the focus is asked first, so Tab passes through its inner controls
          // before going on to the next child.
          if (child.get_is_drawable() && child.is_sensitive() && child.child_focus(direction))
            return true;
        }
        return false;
      },
      false);
}

bool scrollByPageKey(const Glib::RefPtr<Gtk::Adjustment>& adjustment, const GdkEventKey& event) {
  // The mask leaves out Caps Lock and Num Lock, so these do not disable the keys.
  if ((event.state & gtk_accelerator_get_default_mod_mask()) != 0) return false;
  const double top = adjustment->get_lower();
  // The highest value that still shows a full page: a range of 0 to 500 with a page of 200 gives
  // 300. Content shorter than the page gives top, which keeps the clamp bounds in order.
  const double bottom = std::max(top, adjustment->get_upper() - adjustment->get_page_size());
  double value = adjustment->get_value();
  switch (event.keyval) {
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      value -= adjustment->get_page_increment();
      break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      value += adjustment->get_page_increment();
      break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      value = top;
      break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      value = bottom;
      break;
    default:
      return false;
  }
  // Page Down from 250 by 180 reaches 430 and is cut to 300. A key that cannot scroll further
  // still counts as handled.
  adjustment->set_value(std::clamp(value, top, bottom));
  return true;
}

}  // namespace vellisar
