#pragma once
#include <gtkmm/button.h>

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

// One side button of a table screen: its slot in the classic row, and whether the regular row
// holds it.
struct SideButtonSlot {
  const Gtk::Widget* button = nullptr;
  int classicSlot = 0;
  bool inRegularRow = true;
};

// Where `button` stands on a table screen of the size: at its slot of the classic row, or in the
// regular row after the shown buttons of `buttons` before it, 8 apart. None when it is not one
// of `buttons`.
std::optional<Gdk::Rectangle> placeSideButton(std::span<const SideButtonSlot> buttons,
                                              const Gtk::Widget& button, bool classic, double width,
                                              double height);

}  // namespace vellisar
