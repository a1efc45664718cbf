#pragma once
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "table/table_layout.h"

namespace vellisar {

// A round button over the table: a symbolic icon at size 22, white, on a black disc at 35 %
// opacity, 48 x 48; the label is its tooltip only.
class TableSideButton : public Gtk::Button {
 public:
  static constexpr int kSize = 48;

  TableSideButton(std::string iconName, const std::string& label, std::function<void()> onTap);

  const std::string& iconName() const { return iconName_; }
  void setLabel(const std::string& label);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_clicked() override;

 private:
  std::string iconName_;
  std::function<void()> onTap_;
};

// The icon names of the side buttons: the desktop theme's menu and undo icons, and the score
// log's and the developer panel's icons shipped with the assets.
inline constexpr const char* kMenuIcon = "open-menu-symbolic";
inline constexpr const char* kUndoIcon = "edit-undo-symbolic";
inline constexpr const char* kScoreLogIcon = "vellisar-receipt-symbolic";
inline constexpr const char* kCheatsIcon = "vellisar-build-symbolic";

// Lets the icon theme find the icons shipped under `assets`/icons. Later calls do nothing.
void addShippedIcons(const std::filesystem::path& assets);

// The top-left corner of slot j of the classic layout's row of side buttons: one row from right
// to left along the bottom right of the design grid, at least 58 apart.
TablePoint classicSideButtonSlot(const ClassicLandscapeLayout& layout, int j);

// The top-left corner of the regular layout's row of side buttons.
TablePoint regularSideButtonRow(const TableInsets& insets);

// Between two buttons of the regular row.
inline constexpr int kSideButtonGap = 8;

// Puts `button` over the table in `overlay`, in a slot with room for its focus ring all round;
// the slot shows exactly while the button does, and lets the clicks beside the button through
// to the table. placeSideButton places the slot.
void addSideButton(Gtk::Overlay& overlay, TableSideButton& button);

// One side button of a table screen: its slot in the classic row, and whether the regular row
// holds it.
struct SideButtonSlot {
  const Gtk::Widget* button = nullptr;
  int classicSlot = 0;
  bool inRegularRow = true;
};

// Where the slot `child` that addSideButton made goes on a table screen of the size: its button
// at its place in the classic row, or in the regular row after the shown buttons of `buttons`
// before it, 8 apart, and the slot the ring's room beyond it. None when `child` holds none of
// `buttons`.
std::optional<Gdk::Rectangle> placeSideButton(std::span<const SideButtonSlot> buttons,
                                              const Gtk::Widget& child, bool classic, double width,
                                              double height);

}  // namespace vellisar
