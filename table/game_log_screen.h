#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/app_bar.h"
#include "base/notifier.h"
#include "table/game_log.h"
#include "toolkit/refresh_binding.h"

namespace vellisar {

class AppStrings;

// One entry of the log as a line: a deal heading in the display font and gold, a move in
// cream and a score line in gold, both with suit pictures.
class GameLogEntryRow : public Gtk::Label {
 public:
  GameLogEntryRow(const GameLogEntry& entry, const AppStrings& strings);

  // Builds the text again, in the language of `strings`.
  void showEntry(const GameLogEntry& entry, const AppStrings& strings);
  uint64_t serial() const { return serial_; }

 private:
  uint64_t serial_ = 0;
};

// The page that lists the match's log as it grows, oldest at the top, opening on the newest at
// the bottom. A match can log tens of thousands of entries: only the newest rows are made at
// first, older ones as the list is scrolled up to them, and a notification of the log adds the
// rows of the new entries and drops those of removed ones, leaving the others alone.
class GameLogScreen : public Gtk::Box {
 public:
  // How many rows are made at a time when the list is opened or scrolled towards the top.
  static constexpr size_t kRowsPerBatch = 80;

  // `settings` (the application's settings store) tells of a change of language, after which
  // the rows read in the new one; none in tests that keep one language.
  explicit GameLogScreen(GameLog& log = GameLog::instance(), Notifier* settings = nullptr);
  ~GameLogScreen() override;

  // Brings the rows in line with the log now; notifications do so once per loop turn.
  void refresh();
  // Makes the rows of the next older batch, if any (scrolling near the top does it too).
  void buildOlderRows();

  AppBar& appBar() { return bar_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  Gtk::Box& rowBox() { return rows_; }
  Gtk::Label& emptyText() { return empty_; }
  // The rows now made, oldest first, and the index in the log of the first of them.
  std::vector<GameLogEntryRow*> rows() const;
  size_t firstRowIndex() const { return builtFrom_; }
  // Rows made since the screen was made (for tests and benchmarks of the incremental refresh).
  size_t rowsMade() const { return rowsMade_; }

 protected:
  void on_realize() override;

 private:
  size_t keptPrefix() const;
  void dropRowsFrom(size_t index);
  void appendRows(size_t from, size_t to);
  void relabel();
  void adjustmentChanged();
  void valueChanged();

  GameLog& log_;
  Notifier* settings_;
  std::string language_;         // the locale the rows were made in
  std::vector<uint64_t> known_;  // the serials of every entry at the last refresh
  size_t builtFrom_ = 0;         // rows exist for known_[builtFrom_ ..]
  size_t rowsMade_ = 0;
  double fromBottom_ = 0;  // how far the view is scrolled up from the newest entry
  bool placing_ = false;

  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  AppBar bar_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<RefreshBinding> binding_;
};

}  // namespace vellisar
