/*
 * Builds the score history as GTK widgets, either as a plain table for another panel or as a
 * dialog over the game. The table turns each record into a line of number, outcome and seat cells;
 * header, deal lines and bolts line go through one layout helper, so their columns agree. Wording,
 * tags and bolt counts come from score_log_texts. The dialog limits the height of the rows and
 * turns paging keys into scrolling. showScoreLogDialog needs a DialogLayer for its context and
 * returns a future that completes after the closing.
 */
#include "table/score_log.h"

#include <gtkmm/separator.h>

#include <algorithm>

#include "app/app_theme.h"
#include "app/panels.h"
#include "base/errors.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "table/prompt_widgets.h"
#include "table/score_log_texts.h"
#include "table/suit_symbol_text.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {

namespace {

const char* const kScoreLogCss =
    ".score-log-small { color: @muted; font-size: 12px; }\n"
    ".score-log-outcome { color: @cream; font-size: 14px; }\n"
    ".score-log-outcome.failed { color: @muted; }\n"
    ".score-log-score { color: @cream; font-size: 14px; }\n"
    ".score-log-score.declarer { color: @gold; font-weight: bold; }\n"
    ".score-log-tag { color: @muted; font-size: 11px; }\n"
    ".score-log-empty { color: @muted; font-size: 14px; }\n"
    ".score-log-divider { background: @wineBorder; min-height: 1px; }\n"
    ".score-log scrolledwindow, .score-log viewport { background: transparent; }\n";

// What the scroll indicator of scrolling rows covers at their right edge; every line of such a
// table keeps clear of it, so the columns stay over each other.
constexpr int kIndicatorRoom = 8;

std::filesystem::path statusAssets() { return statusImageFolder(); }

Gtk::Label* small(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  return label;
}

Gtk::Widget* divider() {
  auto* line = Gtk::make_managed<Gtk::Box>();
  line->get_style_context()->add_class("score-log-divider");
  line->set_margin_top(4);
  line->set_margin_bottom(4);
  return line;
}

// A line of the table: the 26-wide first cell, the middle cell, one 62-wide cell per seat.
Gtk::Box* line(Gtk::Widget& first, Gtk::Widget& middle, const std::vector<Gtk::Widget*>& seats) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  first.set_size_request(ScoreLogTable::kNumberWidth, -1);
  box->pack_start(first, Gtk::PACK_SHRINK);
  middle.set_hexpand(true);
  middle.set_size_request(0, -1);
  box->pack_start(middle, Gtk::PACK_EXPAND_WIDGET);
  for (Gtk::Widget* seat : seats) {
    // The gap is inside the 62: a text that fills its cell still stands clear of the one before.
    seat->set_size_request(ScoreLogTable::kSeatWidth - ScoreLogTable::kSeatGap, -1);
    // GTK leaves margins out of a size request, so the 54 requested plus this margin of 8 make the
    // 62.
    seat->set_margin_start(ScoreLogTable::kSeatGap);
    seat->set_halign(Gtk::ALIGN_FILL);
    box->pack_start(*seat, Gtk::PACK_SHRINK);
  }
  return box;
}

// A right-aligned cell that may be cut with an ellipsis.
Gtk::Label* seatText(const std::string& text, const char* cssClass) {
  auto* label = small(text, cssClass);
  label->set_xalign(1);
  // Ellipsizing lowers the minimum width the label asks for, so a long name is cut instead of
  // pushing its column out of line with the others.
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(1);  // the cell's 62 decides, not the text
  return label;
}

// Walks the seats of the table, not those of the record: with three seats and a record of two
// scores, the third cell stays blank but keeps its width, and surplus scores are left out.
Gtk::Box* dealLine(const AppStrings& strings, int number, const HandRecord& record,
                   const std::vector<std::string>& names, const SeatGenders& genders,
                   const Agreements& agreements, size_t seats) {
  auto* numberText = small(std::to_string(number), "score-log-small");
  numberText->set_xalign(0);
  // A tag makes a seat cell two lines high; aligning to the top keeps the number level with the
  // scores instead of centring it between score and tag.
  numberText->set_valign(Gtk::ALIGN_START);
  numberText->set_margin_top(2);  // the small number sits on the outcome's baseline

  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  middle->set_valign(Gtk::ALIGN_START);
  auto* outcome = small(scoreLogOutcomeText(strings, record, names, genders), "score-log-outcome");
  outcome->set_name("score-log-outcome");
  if (!record.madeContract) outcome->get_style_context()->add_class("failed");
  outcome->set_xalign(0);
  outcome->set_ellipsize(Pango::ELLIPSIZE_END);
  middle->pack_start(*outcome, Gtk::PACK_SHRINK);
  if (record.goldenDouble) {
    auto* golden = Gtk::make_managed<StatusIcon>("golden", 13, statusAssets());
    golden->set_name("score-log-golden");
    golden->set_valign(Gtk::ALIGN_CENTER);
    middle->pack_start(*golden, Gtk::PACK_SHRINK);
  }

  std::vector<Gtk::Widget*> cells;
  for (size_t seat = 0; seat < seats; ++seat) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    const int j = static_cast<int>(seat);
    const std::string score =
        seat < record.scoresAfter.size() ? std::to_string(record.scoresAfter[seat]) : "";
    auto* scoreText = seatText(score, "score-log-score");
    // Both sides are signed, so a declarer seat outside the table, such as -1, matches no column
    // and no score turns gold.
    if (j == record.declarerSeat) scoreText->get_style_context()->add_class("declarer");
    cell->pack_start(*scoreText, Gtk::PACK_SHRINK);
    if (auto tag = scoreLogTag(strings, record, j, agreements)) {
      cell->pack_start(*seatText(*tag, "score-log-tag"), Gtk::PACK_SHRINK);
    }
    cells.push_back(cell);
  }
  auto* box = line(*numberText, *middle, cells);
  box->set_name("score-log-row");
  box->set_margin_top(3);
  box->set_margin_bottom(3);
  return box;
}

}  // namespace

// Packs from top to bottom: header, divider, rows and, if needed, a second divider with the bolts
// line. Without rows it shows one centred text and returns early, leaving rowsArea_, rowBox_ and
// bolts_ null, so callers of the accessors must check them.
ScoreLogTable::ScoreLogTable(std::vector<HandRecord> rows, std::vector<std::string> seatNames,
                             const Agreements& agreements, std::optional<int> maxRowsHeight,
                             const SeatGenders& seatGenders)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  addThemeCss(kScoreLogCss);
  set_name("score-log-table");
  get_style_context()->add_class("score-log");
  const AppStrings& strings = AppStrings::current();
  if (rows.empty()) {
    auto* empty = small(strings.scoreLogEmpty(), "score-log-empty");
    empty->set_name("score-log-empty");
    empty->set_line_wrap(true);
    empty->set_justify(Gtk::JUSTIFY_CENTER);
    empty->set_margin_top(12);
    empty->set_margin_bottom(12);
    pack_start(*empty, Gtk::PACK_SHRINK);
    show_all();
    return;
  }
  // The seats of the table are those of the last deal; a shorter list of names leaves names
  // out, a longer one adds no column.
  const size_t seats = rows.back().scoresAfter.size();

  std::vector<Gtk::Widget*> names;
  for (size_t seat = 0; seat < seats; ++seat) {
    names.push_back(
        seatText(scoreLogSeatName(seatNames, static_cast<int>(seat)), "score-log-small"));
  }
  auto* hand = small(strings.scoreLogHand(), "score-log-small");
  hand->set_xalign(0);
  auto* header = line(*Gtk::make_managed<Gtk::Box>(), *hand, names);
  header->set_name("score-log-header");
  const int room = maxRowsHeight ? kIndicatorRoom : 0;
  header->set_margin_end(room);
  pack_start(*header, Gtk::PACK_SHRINK);
  pack_start(*divider(), Gtk::PACK_SHRINK);

  rowBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  rowBox_->set_name("score-log-rows");
  rowBox_->set_margin_end(room);
  for (size_t i = 0; i < rows.size(); ++i) {
    rowBox_->pack_start(*dealLine(strings, static_cast<int>(i + 1), rows[i], seatNames, seatGenders,
                                  agreements, seats),
                        Gtk::PACK_SHRINK);
  }
  rowsArea_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  rowsArea_->set_name("score-log-scroll");
  // Without a height limit the area never scrolls and takes the full height of its rows. Sideways
  // scrolling is off in both cases, so the rows' width counts towards the table's width.
  rowsArea_->set_policy(Gtk::POLICY_NEVER,
                        maxRowsHeight ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
  // Without this a scrolled window asks for little height of its own and the rows would be
  // squeezed. With a limit of 320, rows 200 high take 200, and rows 500 high take 320 and scroll.
  rowsArea_->set_propagate_natural_height(true);
  // The lines are read, not used: the focus goes to the controls around the table.
  rowsArea_->set_can_focus(false);
  if (maxRowsHeight) rowsArea_->set_max_content_height(*maxRowsHeight);
  // A Gtk::Box cannot scroll by itself, so GTK puts a viewport around it here; this is why the CSS
  // clears the background of viewport too.
  rowsArea_->add(*rowBox_);
  pack_start(*rowsArea_, Gtk::PACK_SHRINK);

  // The counts are sized by the last row's scores, as seats is, so the line has one cell under
  // each score column. With no bolt at all the line is left out and bolts_ stays null.
  const std::vector<int> bolts = scoreLogBoltCounts(rows);
  if (std::any_of(bolts.begin(), bolts.end(), [](int n) { return n > 0; })) {
    pack_start(*divider(), Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> counts;
    for (int n : bolts) counts.push_back(seatText(std::to_string(n), "score-log-score"));
    auto* label = small(strings.scoreLogBoltsTotal(), "score-log-small");
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* boltsLine = line(*Gtk::make_managed<Gtk::Box>(), *label, counts);
    boltsLine->set_name("score-log-bolts");
    boltsLine->set_margin_end(room);
    bolts_ = boltsLine;
    pack_start(*boltsLine, Gtk::PACK_SHRINK);
  }
  show_all();
}

ScoreLogDialog::ScoreLogDialog(std::vector<HandRecord> rows, std::vector<std::string> seatNames,
                               const Agreements& agreements, const SeatGenders& seatGenders)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  addThemeCss(kScoreLogCss);
  set_name("score-log-dialog");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  const AppStrings& strings = AppStrings::current();
  table_ = Gtk::make_managed<ScoreLogTable>(std::move(rows), std::move(seatNames), agreements, 320,
                                            seatGenders);
  auto* ok = Gtk::make_managed<PromptAction>(
      strings.commonOk(),
      [this] {
        // The layer is looked up at the click because the dialog is put on one only after its
        // construction. Without a layer the click does nothing.
        if (DialogLayer* layer = DialogLayer::of(*this)) layer->close(*this);
      },
      nullptr);
  ok->set_name("score-log-ok");
  auto* panel = Gtk::make_managed<PromptPanel>(strings.scoreLogTitle(), table_,
                                               std::vector<Gtk::Widget*>{ok}, 420, false);
  panel->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*panel, Gtk::PACK_SHRINK);
  show_all();
}

// GTK 3 passes an unhandled key press from the focused widget up through its parents, so keys that
// OK leaves arrive here although the rows cannot take the focus. Without rows there is no area,
// and false lets the key travel on.
bool ScoreLogDialog::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  Gtk::ScrolledWindow* area = table_->rowsArea();
  return area != nullptr && scrollByPageKey(area->get_vadjustment(), *event);
}

ScoreLogSlot scoreLogTableSlot(const SeatGenders& seatGenders) {
  // The genders are captured by value because the slot runs later, when the referenced argument
  // may be gone. Passing nullopt leaves the rows unlimited, and the widget belongs to the caller
  // through the unique_ptr instead of being managed.
  return [seatGenders](const std::vector<HandRecord>& history,
                       const std::vector<std::string>& seatNames,
                       const Agreements& agreements) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<ScoreLogTable>(history, seatNames, agreements, std::nullopt,
                                           seatGenders);
  };
}

Future<void> showScoreLogDialog(Gtk::Widget& context, std::vector<HandRecord> rows,
                                std::vector<std::string> seatNames, Agreements agreements,
                                const SeatGenders& seatGenders) {
  DialogLayer* layer = DialogLayer::of(context);
  if (!layer) throw StateError("the score log needs a dialog layer");
  auto dialog = std::make_shared<ScoreLogDialog>(std::move(rows), std::move(seatNames), agreements,
                                                 seatGenders);
  DialogOptions options;
  options.barrierColor = Gdk::RGBA("rgba(0,0,0,0.55)");
  auto closed = layer->show<std::monostate>(dialog, options);
  Completer<void> done;
  // The future has to be taken before done is moved into the coroutine below.
  auto result = done.future();
  // The lambda object is a temporary that dies at the end of this statement, while the coroutine
  // may still be waiting. What it needs is passed as parameters, which live in the coroutine
  // frame; captures would dangle.
  spawn([](Future<std::optional<std::monostate>> c, Completer<void> d) -> Task<void> {
    (void)co_await c;
    d.complete();
  }(std::move(closed), std::move(done)));
  return result;
}

}  // namespace vellisar
