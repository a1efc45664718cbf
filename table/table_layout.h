#pragma once
#include <stdexcept>
#include <string>

namespace vellisar {

// A point of the table in logical pixels, y downward.
struct TablePoint {
  double x = 0;
  double y = 0;
  bool operator==(const TablePoint&) const = default;
};

// A bad argument of a table anchor: `name` is the argument, what() reads "name: message".
class ArgumentError : public std::invalid_argument {
 public:
  ArgumentError(std::string name, const std::string& message)
      : std::invalid_argument(name + ": " + message), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// What the table screen keeps free on each side. A NaN never equals, so insets holding one
// always count as changed.
struct TableInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const TableInsets&) const = default;
};

// min(width / 740, height / 420) clamped to [1.0, 1.2]: cards never shrink below their base size.
double regularUiScale(double width, double height);

// The regular layout's anchors. A value: it takes the UI scale and the layout choice in force
// when it is made (or the ones given), so screens can build one without a view.
class TableLayout {
 public:
  TableLayout(double width, double height, TableInsets insets, double sideReserve);
  TableLayout(double width, double height, TableInsets insets, double sideReserve, double scale,
              bool classic);

  double width() const { return width_; }
  double height() const { return height_; }
  const TableInsets& insets() const { return insets_; }
  double sideReserve() const { return sideReserve_; }
  double scale() const { return s_; }

  double centreX() const;
  double innerWidth() const;
  // Seat 1's pile, sized for ten cards, starts right of the side reserve.
  bool opponentsClearReserve() const;
  double opponentsTop() const;
  double centreTop() const;
  double handBaseline() const;
  double centreRowMaxTop() const;
  double centreRowTop() const;
  // Seats 1 and 2 only; any other raises ArgumentError "seat".
  double opponentColumnX(int seat) const;
  // A row of n slots side by side, spread over at most the inner width.
  double slotStep(int n) const;
  double rowWidth(int n) const;
  double slotX(int n, int j) const;

 private:
  double width_;
  double height_;
  TableInsets insets_;
  double sideReserve_;
  double s_;
  double opponentWidth_;
  double opponentHeight_;
};

// The classic landscape layout: a 1920 x 1080 design grid laid over the free area so that it
// covers it, the excess cut off equally on both sides. Grid units map to the view by the factor.
class ClassicLandscapeLayout {
 public:
  static constexpr double kGridWidth = 1920;
  static constexpr double kGridHeight = 1080;

  static ClassicLandscapeLayout fit(TableInsets insets, double width, double height);

  double width() const { return width_; }
  double height() const { return height_; }
  const TableInsets& insets() const { return insets_; }
  double factor() const { return f_; }
  double xOffset() const { return xo_; }
  double yOffset() const { return yo_; }
  // The UI scale of this fit: a full card measures 200 x 300 grid units.
  double uiScale() const { return f_ * 300 / 135; }

  double screenX(double u) const { return insets_.left + (u - xo_) * f_; }
  double screenY(double v) const { return insets_.top + (v - yo_) * f_; }

  double handTop() const;
  // The slot of the card a seat plays into the trick.
  TablePoint trickSlot(int seat) const;
  TablePoint widowSlot(int j) const;
  TablePoint chosenSlot(int j) const;
  // Card l of an opponent's spread row; seats 1 and 2 only.
  TablePoint opponentCard(int seat, int l) const;
  double centreColumnX() const { return screenX(960); }

 private:
  ClassicLandscapeLayout(double width, double height, TableInsets insets, double f, double xo,
                         double yo)
      : width_(width), height_(height), insets_(insets), f_(f), xo_(xo), yo_(yo) {}

  double width_;
  double height_;
  TableInsets insets_;
  double f_;
  double xo_;
  double yo_;
};

// The layout choice: classic only with the setting on and a low landscape view.
bool usesClassicLayout(bool classicSetting, double width, double height);

}  // namespace vellisar
