#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

namespace vellisar {

// The bar at the top of a page: a back arrow that pops the page and the title, both cream.
class AppBar : public Gtk::Box {
 public:
  explicit AppBar(const std::string& title);

  void setTitle(const std::string& title);
  Gtk::Button& backButton() { return back_; }
  Gtk::Label& title() { return title_; }

 private:
  Gtk::Button back_;
  Gtk::Label title_;
};

}  // namespace vellisar
