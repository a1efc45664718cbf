/*
 * Paints the themed surfaces of a page and stacks them into titled groups of rows. A section packs
 * its header above a panel that wraps the section's own rows box; when drawn, the panel paints its
 * background and frame, then passes the draw on to its child under a rounded clip. Separately, a
 * page column can be tied to its own size allocations, so that its side margins follow the
 * window's width.
 */
#include "app/panels.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_theme.h"
#include "app/rounded_rect.h"
#include "base/guard.h"

namespace vellisar {

namespace {

const char* const kPanelsCss =
    // No letter-spacing: GTK measures a wrapping label without its last spacing, and the
    // title given exactly that width wraps its last word.
    ".section-header { font-family: \"Aeromatics\"; color: @gold; font-size: 15px; }\n"
    ".panel { box-shadow: 0 4px 12px rgba(0,0,0,0.35); }\n";

}  // namespace

void keepReadableWidth(Gtk::Widget& column) {
  struct Sides {
    int start = 0;
    int end = 0;
    int extra = 0;
    sigc::connection relayout;
    ~Sides() { relayout.disconnect(); }
  };
  auto sides = std::make_shared<Sides>();
  sides->start = column.get_margin_start();
  sides->end = column.get_margin_end();
  // Goes with the column: the slot, and with it the pending relayout, is dropped with it.
  column.signal_size_allocate().connect([&column, sides](Gtk::Allocation& allocation) {
    // The allocation excludes the margins; adding them back gives the full width whatever extra is
    // already applied, so the margins settle. At 1000 wide with margins of 16: 968 + 16 + 16 =
    // 1000, extra 120. With the margins then at 136, 728 + 136 + 136 is 1000 again and nothing
    // more is queued.
    const int width = allocation.get_width() + column.get_margin_start() + column.get_margin_end();
    const int extra = std::max(0, (width - kReadableColumnWidth) / 2);
    if (extra == sides->extra) return;
    // Margins set in the layout pass would be lost: the next turn sets them.
    sides->relayout.disconnect();
    // The weak pointer keeps the idle slot from holding the state alive: once the column drops it,
    // the destructor disconnects this slot and `column` is not touched again.
    sides->relayout = Glib::signal_idle().connect([&column, weak = std::weak_ptr(sides), extra] {
      auto sides = weak.lock();
      if (!sides) return false;
      sides->extra = extra;
      column.set_margin_start(sides->start + extra);
      column.set_margin_end(sides->end + extra);
      return false;
    });
  });
}

std::string upperCase(const std::string& text) {
  // The result can differ in length from the input, and GLib allocates it, so it is copied and
  // released with g_free.
  gchar* upper = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = upper;
  g_free(upper);
  return out;
}

ScreenBackground::ScreenBackground(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_app_paintable(true);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

bool ScreenBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("screen background", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    // Maps -1..1 to 0..w: at w = 400 a centre of 0.5 gives 200 * 1.5 = 300. Beyond the radius
    // cairo goes on with the rim colour, so the whole area is covered.
    const double cx = w / 2 * (1 + theme.screenGradientCentre.x);
    const double cy = h / 2 * (1 + theme.screenGradientCentre.y);
    const double radius = theme.screenGradientRadius * std::min(w, h);
    auto gradient = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, radius);
    const auto& [centre, rim] = theme.screenGradient;
    gradient->add_color_stop_rgb(0, centre.red(), centre.green(), centre.blue());
    gradient->add_color_stop_rgb(1, rim.red(), rim.green(), rim.blue());
    cr->set_source(gradient);
    cr->paint();
  });
  return Gtk::Box::on_draw(cr);
}

Panel::Panel(Gtk::Widget& child, int innerInset, int outerMargin)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  addThemeCss(kPanelsCss);
  get_style_context()->add_class("panel");
  set_margin_start(outerMargin);
  set_margin_end(outerMargin);
  set_margin_top(outerMargin);
  set_margin_bottom(outerMargin);
  // Replaces whatever margins the child had, also when the inset is 0.
  child.set_margin_start(innerInset);
  child.set_margin_end(innerInset);
  child.set_margin_top(innerInset);
  child.set_margin_bottom(innerInset);
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

bool Panel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  auto style = get_style_context();
  // Drawn before the clip is set, since the shadow lies outside the outline and would be cut off.
  style->render_background(cr, 0, 0, w, h);
  style->render_frame(cr, 0, 0, w, h);
  cr->save();
  roundedRect(cr, 0, 0, w, h, AppTheme::of(*this).radius);
  cr->clip();
  // The base on_draw is not called, so the children are drawn here, inside the clip.
  for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
  cr->restore();
  return true;
}

// row_ takes references to title_ and empty_, so both must stay declared before it. empty_ fills
// the trailing place when there is no trailing widget.
SectionHeader::SectionHeader(const std::string& title, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      row_(title_, trailing != nullptr ? *trailing : empty_, LabeledRowAlignment::start,
           LabeledRowOverflowAlignment::start) {
  addThemeCss(kPanelsCss);
  title_.set_text(upperCase(title));
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("section-header");
  empty_.set_size_request(0, 0);
  set_margin_start(24);
  set_margin_end(24);
  pack_start(row_, Gtk::PACK_SHRINK);
  show_all();
}

void SectionHeader::setTitle(const std::string& title) {
  const std::string upper = upperCase(title);
  // Compares the upper-cased forms, so an unchanged title does not touch the label.
  if (title_.get_text() != upper) title_.set_text(upper);
}

RowDivider::RowDivider() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("divider");
  set_size_request(-1, 1);
  set_margin_start(18);
  set_margin_end(18);
}

SettingsSection::SettingsSection(const std::vector<Gtk::Widget*>& rows, const std::string& title,
                                 Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), header_(title, trailing) {
  set_hexpand(true);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) rows_.pack_start(*Gtk::make_managed<RowDivider>(), Gtk::PACK_SHRINK);
    rows_.pack_start(*rows[i], Gtk::PACK_SHRINK);
  }
  pack_start(header_, Gtk::PACK_SHRINK);
  auto* panel = Gtk::make_managed<Panel>(rows_);
  // Overrides the outer margin of 0 the Panel constructor has just set; the bottom stays 0.
  panel->set_margin_start(16);
  panel->set_margin_end(16);
  panel->set_margin_top(8);
  pack_start(*panel, Gtk::PACK_SHRINK);
  show_all();
}

// Climbs twice: first to the nearest enclosing section, then from `widget` to the direct child of
// that section's rows_. A widget in the header reaches the section without passing rows_, which
// gives null, as does the section itself.
Gtk::Widget* SettingsSection::rowOf(Gtk::Widget& widget) {
  SettingsSection* section = nullptr;
  for (Gtk::Widget* up = &widget; up != nullptr && section == nullptr; up = up->get_parent())
    section = dynamic_cast<SettingsSection*>(up);
  if (section == nullptr) return nullptr;
  for (Gtk::Widget* w = &widget; w != section; w = w->get_parent()) {
    if (w->get_parent() == &section->rows_) return w;
  }
  return nullptr;
}

SettingsSection::SettingsSection(Gtk::Widget& child, const std::string& title,
                                 Gtk::Widget* trailing)
    : SettingsSection(std::vector<Gtk::Widget*>{}, title, trailing) {
  rows_.pack_start(child, Gtk::PACK_SHRINK);
  // The delegated constructor has already run show_all, before the child was packed, so the child
  // needs its own show.
  child.show();
}

}  // namespace vellisar
