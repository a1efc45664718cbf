/*
 * Turns key presses in the window around root_ into back and undo steps. follow() attaches the key
 * handler to the current toplevel and runs again at each hierarchy change. handleKey gives way to
 * open dialogs, then asks the top page, and for back falls through to the navigator; false leaves
 * the key to the window.
 */
#include "app/desktop_back.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "base/guard.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/navigator.h"

namespace vellisar {

DesktopBack::DesktopBack(Gtk::Widget& root, Navigator& navigator, DialogLayer& dialogs)
    : root_(root), navigator_(navigator), dialogs_(dialogs) {
  hierarchy_ = root_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { follow(); });
  follow();
}

// Both handlers capture `this`, so neither may remain connected.
DesktopBack::~DesktopBack() {
  hierarchy_.disconnect();
  keys_.disconnect();
}

void DesktopBack::follow() {
  keys_.disconnect();
  // While root_ is in no window, its toplevel is some other widget and the cast gives null.
  auto* window = dynamic_cast<Gtk::Window*>(root_.get_toplevel());
  if (window == nullptr) return;
  // Before the window hands the key to its focus widget.
  keys_ = window->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        // Stays false if handleKey throws, so the key goes on to the window.
        bool taken = false;
        guardCallback("desktop back", [&] { taken = handleKey(*event); });
        return taken;
      },
      false);
}

bool DesktopBack::isBackKey(const GdkEventKey& event) {
  // The mask drops Caps Lock and Num Lock, which would otherwise defeat the exact comparisons.
  const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  if (event.keyval == GDK_KEY_Escape) return modifiers == 0;
  return (event.keyval == GDK_KEY_Left || event.keyval == GDK_KEY_KP_Left) &&
         modifiers == GDK_MOD1_MASK;
}

bool DesktopBack::isUndoKey(const GdkEventKey& event) {
  if ((event.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
  if (event.keyval == GDK_KEY_z || event.keyval == GDK_KEY_Z) return true;
  // Under a Cyrillic layout the key gives another letter: its place in the first layout counts.
  guint keyval = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  if (keymap == nullptr || !gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                                                static_cast<GdkModifierType>(0), 0,
                                                                &keyval, nullptr, nullptr, nullptr))
    return false;
  return keyval == GDK_KEY_z;
}

bool DesktopBack::handleKey(const GdkEventKey& event) {
  if (dialogs_.openCount() > 0) return false;
  const Route* top = navigator_.topRoute();
  if (top == nullptr) return false;
  if (isUndoKey(event)) {
    auto* handler = dynamic_cast<UndoHandler*>(top->page());
    return handler != nullptr && handler->handleUndo();
  }
  if (!isBackKey(event)) return false;
  // A page with a BackHandler decides alone: the key counts as taken and nothing is popped here.
  if (auto* handler = dynamic_cast<BackHandler*>(top->page())) {
    handler->handleBack();
    return true;
  }
  if (!navigator_.canPop()) return false;
  navigator_.pop();
  return true;
}

}  // namespace vellisar
