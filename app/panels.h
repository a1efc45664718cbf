#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "app/labeled_row.h"

namespace vellisar {

// Fills its area with the theme's radial screen gradient, the child on top. The gradient's
// centre is at screenGradientCentre of the area's -1..1 box, its radius screenGradientRadius
// times the area's shorter side.
class ScreenBackground : public Gtk::Box {
 public:
  explicit ScreenBackground(Gtk::Widget& child);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// A raised rounded surface (panel gradient, wine border, soft shadow). The child sits inside the
// inner inset and is clipped to the rounded outline, so the ink of rows stays inside.
class Panel : public Gtk::Box {
 public:
  explicit Panel(Gtk::Widget& child, int innerInset = 0, int outerMargin = 0);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// The upper-cased title in the display font and gold, with an optional trailing element, 24 in
// from both edges.
class SectionHeader : public Gtk::Box {
 public:
  explicit SectionHeader(const std::string& title, Gtk::Widget* trailing = nullptr);

  void setTitle(const std::string& title);
  Gtk::Label& title() { return title_; }

 private:
  Gtk::Label title_;
  Gtk::Box empty_;
  RenderLabeledRow row_;
};

// A wine line 1 thick, 18 in from both sides.
class RowDivider : public Gtk::Box {
 public:
  RowDivider();
};

// A titled group: a SectionHeader over a Panel 16 in from both sides holding the rows with one
// divider between each two, or the child when there are no rows.
class SettingsSection : public Gtk::Box {
 public:
  SettingsSection(const std::vector<Gtk::Widget*>& rows, const std::string& title,
                  Gtk::Widget* trailing = nullptr);
  SettingsSection(Gtk::Widget& child, const std::string& title, Gtk::Widget* trailing = nullptr);

  SectionHeader& header() { return header_; }
  // The row of a section that is or holds `widget`; null when `widget` is in none.
  static Gtk::Widget* rowOf(Gtk::Widget& widget);

 private:
  SectionHeader header_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
};

// How wide a page's column of sections grows at most, its own margins included: on a wide
// window the rows and paragraphs keep a readable length.
inline constexpr int kReadableColumnWidth = 760;

// Keeps `column`, the child of a page's scrolled window, at most kReadableColumnWidth wide and
// centred on a wider window, over the margins it has now.
void keepReadableWidth(Gtk::Widget& column);

// The title turned to upper case, Cyrillic included.
std::string upperCase(const std::string& text);

}  // namespace vellisar
