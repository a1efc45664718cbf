/*
 * Shows the match log as a scrolling list of label rows and keeps it in step with the log while
 * leaving unchanged rows alone. `refresh` relabels after a language change, compares the log's
 * serials with `known_`, drops rows past the common prefix and appends new ones. Rows exist just
 * for the tail of the log from `builtFrom_` on, which `buildOlderRows` extends upwards when the
 * view nears the top. The adjustment handlers share `fromBottom_`, so the view holds its place as
 * rows come and go.
 */
#include "table/game_log_screen.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

#include "app/app_theme.h"
#include "app/panels.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/text_lookup.h"
#include "table/suit_symbol_text.h"

namespace vellisar {

namespace {

const char* const kGameLogCss =
    ".game-log-deal { font-family: \"Aeromatics\"; color: @gold; font-size: 17px;"
    " margin-top: 10px; }\n"
    ".game-log-line { font-size: 15px; }\n"
    ".game-log-empty { color: @muted; font-size: 15px; }\n"
    ".game-log scrolledwindow, .game-log viewport { background: transparent; }\n";

}  // namespace

GameLogEntryRow::GameLogEntryRow(const GameLogEntry& entry, const AppStrings& strings) {
  set_name("game-log-entry");
  set_xalign(0);
  set_line_wrap(true);  // a long line wraps inside the page instead of widening it
  showEntry(entry, strings);
}

// `relabel` calls this on live rows too, so each branch removes the other's class; a row given an
// entry of another kind would otherwise carry both. An entry without a builder shows as an empty
// line, since calling an empty std::function throws.
void GameLogEntryRow::showEntry(const GameLogEntry& entry, const AppStrings& strings) {
  serial_ = entry.serial;
  const std::string text = entry.text ? entry.text(strings) : std::string();
  auto style = get_style_context();
  if (entry.kind == GameLogKind::deal) {
    style->add_class("game-log-deal");
    style->remove_class("game-log-line");
    gtk_label_set_attributes(gobj(), nullptr);
    set_text(text);
    return;
  }
  style->add_class("game-log-line");
  style->remove_class("game-log-deal");
  showSuitSymbolText(*this, text,
                     entry.kind == GameLogKind::score ? kAppTheme.gold : kAppTheme.cream);
}

GameLogScreen::GameLogScreen(GameLog& log, Notifier* settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      log_(log),
      settings_(settings),
      language_(TextLookup::instance().currentLocaleName()),
      bar_(AppStrings::current().settingsGameLog()) {
  addThemeCss(kGameLogCss);
  set_name("game-log-screen");
  get_style_context()->add_class("game-log");
  empty_.set_name("game-log-empty");
  empty_.get_style_context()->add_class("game-log-empty");
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_margin_start(32);
  empty_.set_margin_end(32);
  empty_.set_vexpand(true);
  empty_.set_valign(Gtk::ALIGN_CENTER);

  rows_.set_name("game-log-list");
  rows_.set_valign(Gtk::ALIGN_END);  // a short log sits at the bottom, as the newest does
  rows_.set_margin_start(24);
  rows_.set_margin_end(24);
  rows_.set_margin_bottom(16);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.add(rows_);
  auto adjustment = scroller_.get_vadjustment();
  adjustment->signal_changed().connect([this] { adjustmentChanged(); });
  adjustment->signal_value_changed().connect([this] { valueChanged(); });

  body_.pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
  body_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(bar_, Gtk::PACK_SHRINK);
  page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  auto* background = Gtk::make_managed<ScreenBackground>(page_);
  pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Has to follow `show_all`, which makes both the empty text and the scroller visible; `refresh`
  // then leaves one of them shown.
  refresh();
}

GameLogScreen::~GameLogScreen() = default;

void GameLogScreen::on_realize() {
  Gtk::Box::on_realize();
  // A widget can be realised more than once; the first binding stays, so the log is not listened
  // to twice.
  if (binding_) return;
  binding_ = std::make_unique<RefreshBinding>(schedulerOf(*this), [this] { refresh(); });
  binding_->listenTo(log_);
  if (settings_) binding_->listenTo(*settings_);
  refresh();  // what was logged between construction and realisation
}

std::vector<GameLogEntryRow*> GameLogScreen::rows() const {
  std::vector<GameLogEntryRow*> out;
  for (Gtk::Widget* child : const_cast<Gtk::Box&>(rows_).get_children()) {
    out.push_back(static_cast<GameLogEntryRow*>(child));
  }
  return out;
}

// Entries are only ever appended or cut off at the end, and serials rise, so the entries shown
// before and the log agree on a prefix and on nothing after it: a binary search finds its end.
size_t GameLogScreen::keptPrefix() const {
  const auto& entries = log_.entries();
  const size_t limit = std::min(known_.size(), entries.size());
  if (limit == 0) return 0;
  // Plain growth ends here without a search. With known serials 1 2 3 4 5 and a log of 1 2 3 6,
  // limit is 4 and 6 differs from 4, so the search runs over 0 to 3 and returns 3.
  if (entries[limit - 1].serial == known_[limit - 1]) return limit;
  size_t low = 0;           // entries agree below low
  size_t high = limit - 1;  // and disagree at high
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (entries[mid].serial == known_[mid]) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

void GameLogScreen::dropRowsFrom(size_t index) {
  if (index >= known_.size()) return;
  auto children = rows_.get_children();
  // Log indices become child positions here. With `builtFrom_` 120, index 150 keeps the first 30
  // rows; index 100 lies before the first row, so all go and `builtFrom_` falls to 100.
  const size_t keep = index > builtFrom_ ? index - builtFrom_ : 0;
  for (size_t i = keep; i < children.size(); ++i) {
    rows_.remove(*children[i]);
    delete children[i];
  }
  known_.resize(index);
  builtFrom_ = std::min(builtFrom_, index);
}

void GameLogScreen::appendRows(size_t from, size_t to) {
  const auto& entries = log_.entries();
  const AppStrings& strings = AppStrings::current();
  for (size_t i = from; i < to; ++i) {
    auto* row = Gtk::make_managed<GameLogEntryRow>(entries[i], strings);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
    ++rowsMade_;
  }
}

void GameLogScreen::refresh() {
  // Comes before the prefix check because serials do not change with the language: kept rows would
  // go on showing the old one.
  if (const std::string& now = TextLookup::instance().currentLocaleName(); now != language_) {
    language_ = now;
    relabel();
  }
  const auto& entries = log_.entries();
  const size_t n = entries.size();
  const size_t kept = keptPrefix();
  dropRowsFrom(kept);
  // Rows exist for [builtFrom_, kept) now.
  if (builtFrom_ == kept || n - kept > kRowsPerBatch) {
    // Nothing left to join on to, or more new entries than a batch: start again at the end.
    for (Gtk::Widget* child : rows_.get_children()) {
      rows_.remove(*child);
      delete child;
    }
    // With 200 entries this gives 120, so rows are made for 120 to 199; with 80 or fewer it gives
    // 0 and the whole log gets rows.
    builtFrom_ = n > kRowsPerBatch ? n - kRowsPerBatch : 0;
    appendRows(builtFrom_, n);
  } else {
    appendRows(kept, n);
  }
  known_.resize(n);
  // Serials are noted for entries without rows as well, so that `keptPrefix` can compare by log
  // index.
  for (size_t i = kept; i < n; ++i) known_[i] = entries[i].serial;
  empty_.set_text(AppStrings::current().gameLogEmpty());
  empty_.set_visible(n == 0);
  scroller_.set_visible(n != 0);
}

void GameLogScreen::buildOlderRows() {
  if (builtFrom_ == 0) return;
  const auto& entries = log_.entries();
  const size_t from = builtFrom_ > kRowsPerBatch ? builtFrom_ - kRowsPerBatch : 0;
  const AppStrings& strings = AppStrings::current();
  // Goes from newest to oldest, putting each row at the top, so the batch ends in log order: from
  // 120 it makes 119 down to 40. Decrementing inside the test keeps the unsigned index from
  // wrapping when `from` is 0.
  for (size_t i = builtFrom_; i-- > from;) {
    auto* row = Gtk::make_managed<GameLogEntryRow>(entries[i], strings);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
    rows_.reorder_child(*row, 0);
    row->show();
    ++rowsMade_;
  }
  builtFrom_ = from;
}

void GameLogScreen::relabel() {
  bar_.setTitle(AppStrings::current().settingsGameLog());
  empty_.set_text(AppStrings::current().gameLogEmpty());
  const auto& entries = log_.entries();
  size_t index = builtFrom_;
  for (GameLogEntryRow* row : rows()) {
    // The log may already be shorter than the rows, as `refresh` relabels before it drops any.
    if (index < entries.size()) row->showEntry(entries[index], AppStrings::current());
    ++index;
  }
}

// The view keeps its distance from the newest entry: it opens at the bottom and stays there as
// entries come, and rows made above the view leave what it shows in place.
void GameLogScreen::adjustmentChanged() {
  auto a = scroller_.get_vadjustment();
  // Keeps `valueChanged` from taking this move for the user's scrolling and overwriting
  // `fromBottom_`, for instance with a clamped value.
  placing_ = true;
  // With a page of 400 and a distance of 200, an upper of 1000 gives 400. If older rows add 2000
  // above, the value becomes 2400 and the same lines stay in view.
  a->set_value(std::max(a->get_lower(), a->get_upper() - a->get_page_size() - fromBottom_));
  placing_ = false;
}

void GameLogScreen::valueChanged() {
  if (placing_) return;
  auto a = scroller_.get_vadjustment();
  fromBottom_ = std::max(0.0, a->get_upper() - a->get_page_size() - a->get_value());
  if (builtFrom_ > 0 && a->get_value() < a->get_page_size() / 2) {
    guardCallback("game log older rows", [&] { buildOlderRows(); });
  }
}

}  // namespace vellisar
