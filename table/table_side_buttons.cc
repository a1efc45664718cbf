/*
 * Draws the round icon buttons that float over the table and works out where they sit.
 * addSideButton puts a button in a slot with spare room for its focus ring and adds that slot to
 * the overlay; placeSideButton later finds the button again from the slot and returns the slot's
 * rectangle in the classic or the regular row. on_draw looks its icon up by name at each draw, so
 * addShippedIcons has to run before a button with a shipped icon can show more than its disc.
 */
#include "table/table_side_buttons.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "base/guard.h"

namespace vellisar {

TableSideButton::TableSideButton(std::string iconName, const std::string& label,
                                 std::function<void()> onTap)
    : iconName_(std::move(iconName)), onTap_(std::move(onTap)) {
  set_size_request(kSize, kSize);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  addThemeCss(".table-side-button { outline-offset: 3px; -gtk-outline-radius: 28px; }\n");
  get_style_context()->add_class("table-side-button");
  setLabel(label);
}

void TableSideButton::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Button::on_size_allocate(allocation);
  allowFocusRing(*this, allocation);
}

void TableSideButton::setLabel(const std::string& label) {
  set_tooltip_text(label);
  // The button shows an icon and no text, so a screen reader needs the label as the accessible
  // name.
  get_accessible()->set_name(label);
}

void TableSideButton::on_clicked() {
  // Calling an empty std::function throws, so a button without a handler ignores the click.
  if (onTap_) guardCallback("table side button", onTap_);
}

bool TableSideButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double d = std::min(w, h);
  cr->arc(w / 2, h / 2, d / 2, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.35);
  cr->fill();
  if (has_visible_focus()) get_style_context()->render_focus(cr, 0, 0, w, h);

  // The icon is loaded in device pixels and drawn scaled back: at scale 2 a 44 pixel image covers
  // 22 units and stays sharp. The shift by 11 centres it.
  const int scale = get_scale_factor();
  auto theme = Gtk::IconTheme::get_default();
  Gtk::IconInfo info = theme->lookup_icon(iconName_, 22 * scale, Gtk::ICON_LOOKUP_FORCE_SIZE);
  if (!info) return true;
  const Gdk::RGBA white("#ffffff");
  bool symbolic = false;
  auto pixbuf = info.load_symbolic(white, white, white, white, symbolic);
  if (!pixbuf) return true;
  cr->save();
  cr->translate(w / 2 - 11, h / 2 - 11);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
  cr->paint();
  cr->restore();
  return true;
}

void addShippedIcons(const std::filesystem::path& assets) {
  static bool added = false;
  if (added) return;
  added = true;
  Gtk::IconTheme::get_default()->append_search_path((assets / "icons").string());
}

TablePoint classicSideButtonSlot(const ClassicLandscapeLayout& layout, int j) {
  const double f = layout.factor();
  // The 24 turns a centre into the corner of a 48 wide button: with f = 1 and no x offset, 1920 -
  // 144 + 47 - 24 = 1799 for slot 0.
  return {layout.screenX(1920 - layout.xOffset() - 144 + 47) - j * std::max(120 * f, 58.0) - 24,
          layout.screenY(1080 - layout.yOffset() - 300 - 60 + 48) - 24};
}

TablePoint regularSideButtonRow(const TableInsets& insets) {
  return {std::min(insets.left, 16.0) + 12, insets.top + 12};
}

void addSideButton(Gtk::Overlay& overlay, TableSideButton& button) {
  // Keeps a show_all on a parent from revealing a button that is hidden on purpose.
  button.set_no_show_all(true);
  Gtk::Widget& slot = withFocusRingRoom(button);
  slot.set_no_show_all(true);
  slot.set_visible(button.get_visible());
  // Both handlers hold the slot by reference, so it must live as long as the button can emit these
  // signals.
  button.signal_show().connect([&slot] { slot.show(); });
  button.signal_hide().connect([&slot] { slot.hide(); });
  overlay.add_overlay(slot);
  overlay.set_overlay_pass_through(slot, true);
}

std::optional<Gdk::Rectangle> placeSideButton(std::span<const SideButtonSlot> buttons,
                                              const Gtk::Widget& child, bool classic, double width,
                                              double height) {
  const int size = TableSideButton::kSize;
  const auto it = std::find_if(buttons.begin(), buttons.end(), [&](const SideButtonSlot& s) {
    return s.button->get_parent() == &child;
  });
  if (it == buttons.end()) return std::nullopt;
  TablePoint at;
  if (classic) {
    at = classicSideButtonSlot(ClassicLandscapeLayout::fit(TableInsets{}, width, height),
                               it->classicSlot);
  } else {
    at = regularSideButtonRow(TableInsets{});
    if (it->inRegularRow) {
      // Hidden buttons take no room here: with two shown ones before it, a button starts at 12 + 2
      // * 56 = 124. In the classic row the slot number is fixed, so a hidden button leaves a gap.
      for (auto before = buttons.begin(); before != it; ++before) {
        if (before->inRegularRow && before->button->get_visible()) at.x += size + kSideButtonGap;
      }
    }
  }
  return Gdk::Rectangle(static_cast<int>(std::lround(at.x)) - kFocusRingRoom,
                        static_cast<int>(std::lround(at.y)) - kFocusRingRoom,
                        size + 2 * kFocusRingRoom, size + 2 * kFocusRingRoom);
}

}  // namespace vellisar
