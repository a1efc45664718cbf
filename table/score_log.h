#pragma once
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "base/future.h"
#include "game/agreements.h"
#include "game/hand_record.h"
#include "l10n/name_gender.h"
#include "table/prompt_panels.h"

namespace vellisar {

// The score history of a match: a header of seat names, one line per scored deal (the
// declarer's result, every seat's score with its tag) and, once anyone took a bolt, the bolts
// of each seat. With `maxRowsHeight` the deal lines scroll inside that height under a fixed
// header and above a fixed bolts line. Only the barrel threshold and attempts of the
// agreements are read.
class ScoreLogTable : public Gtk::Box {
 public:
  static constexpr int kNumberWidth = 26;
  static constexpr int kSeatWidth = 62;
  // Of a seat cell's width, what stays clear on its left.
  static constexpr int kSeatGap = 8;

  ScoreLogTable(std::vector<HandRecord> rows, std::vector<std::string> seatNames,
                const Agreements& agreements, std::optional<int> maxRowsHeight = std::nullopt,
                const SeatGenders& seatGenders = {});

  // The scrolling area of the deal lines (null without rows).
  Gtk::ScrolledWindow* rowsArea() { return rowsArea_; }
  Gtk::Box* rowBox() { return rowBox_; }
  Gtk::Widget* boltsRow() { return bolts_; }

 private:
  Gtk::ScrolledWindow* rowsArea_ = nullptr;
  Gtk::Box* rowBox_ = nullptr;
  Gtk::Widget* bolts_ = nullptr;
};

// The score log as a dialog: a prompt panel 420 wide titled "Score log" holding the table (its
// rows at most 320 high) and an OK button that closes it.
class ScoreLogDialog : public Gtk::Box {
 public:
  ScoreLogDialog(std::vector<HandRecord> rows, std::vector<std::string> seatNames,
                 const Agreements& agreements, const SeatGenders& seatGenders = {});

  ScoreLogTable& table() { return *table_; }

 protected:
  // Page Up, Page Down, Home and End scroll the deal lines; the focus stays on OK.
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  ScoreLogTable* table_;
};

// What fills the game-over panel's score-log slot: the table of the whole history, rows at full
// height, its barrel tags by the match's own agreements, as in the score log during the match.
ScoreLogSlot scoreLogTableSlot(const SeatGenders& seatGenders = {});

// Shows the score log over a black barrier at 55 % above `context`; a tap on the barrier closes
// it as OK does. Completes when it closes. The rows are those given: a deal scored while the
// dialog is open appears the next time it opens.
Future<void> showScoreLogDialog(Gtk::Widget& context, std::vector<HandRecord> rows,
                                std::vector<std::string> seatNames, Agreements agreements,
                                const SeatGenders& seatGenders = {});

}  // namespace vellisar
