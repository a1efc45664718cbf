#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/notifier.h"
#include "toolkit/refresh_binding.h"

namespace vellisar {

// The page frame of the settings-like screens: the screen background, an app bar with a back
// arrow (which pops the page) and the title, and a scrolling list of the builder's sections
// with `bottomInset` of space below the last. The list is built again whenever `listenable`
// notifies (once per loop turn), and a focus in it goes to its namesake in the new list (the
// nearest row or control the builder named); `listenable` must outlive the scaffold. A row that
// takes the focus is scrolled wholly into view, with room above and below it.
class SettingsScaffold : public Gtk::Box {
 public:
  using Builder = std::function<std::vector<Gtk::Widget*>()>;

  SettingsScaffold(const std::string& title, Notifier& listenable, Builder builder,
                   int bottomInset = 24);
  ~SettingsScaffold() override;

  void setTitle(const std::string& title);
  Gtk::Button& backButton() { return back_; }
  Gtk::Box& list() { return list_; }
  int buildCount() const { return builds_; }

 protected:
  void on_realize() override;
  // Page Up, Page Down, Home and End scroll the list wherever the focus is on the page.
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void rebuild();
  void scrollToFocus();

  Notifier& listenable_;
  Builder builder_;
  int bottomInset_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 20};
  std::unique_ptr<RefreshBinding> binding_;
  int builds_ = 0;
  // A rebuild keeps the list where it was and gives the focus back: both are applied once the
  // new list is laid out.
  bool scrollPending_ = false;
  double keptScroll_ = 0;
};

}  // namespace vellisar
