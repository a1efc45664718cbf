/*
 * Builds the cheats panel as a sheet of GTK controls over a CheatsController and offers it to the
 * table games. Data runs in a circle: the sections read the controller while they are built, a
 * control calls a writer on it, the controller notifies, and the sheet schedules a rebuild that
 * replaces its controls with fresh ones. Values captured in a control are therefore those of the
 * last build. The table's panel owns the controller, while the sheet and its controls hold it
 * weakly and check that it has not been disposed. Once it has been, the next rebuild closes the
 * sheet.
 */
#include "table/cheats_sheet.h"

#include <gtkmm/flowbox.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/app_theme.h"
#include "app/table_screen_state.h"
#include "app/test_options.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "table/table_game.h"
#include "table/table_screen.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {

namespace {

// The controls below `widget` that can take the focus, in the order of the tree.
void collectFocusable(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  // A widget comes before its children, so an index into the result keeps its meaning from one
  // build to the next as long as the same controls are made in the same order. Insensitive
  // controls are listed too, which keeps a disabled button from shifting the ones after it.
  if (widget.get_can_focus()) out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectFocusable(*child, out);
  }
}

std::vector<Gtk::Widget*> focusableIn(Gtk::Widget& widget) {
  std::vector<Gtk::Widget*> out;
  collectFocusable(widget, out);
  return out;
}

// Gives the focus to the control at `index`, or, when that one cannot take it now, to the
// nearest one after or before it that can.
void focusNearest(const std::vector<Gtk::Widget*>& controls, size_t index) {
  if (controls.empty()) return;
  index = std::min(index, controls.size() - 1);
  for (size_t step = 0; step < controls.size(); ++step) {
    // At each distance the later neighbour is tried before the earlier one. With index 1 of 5
    // controls the order is 1, 2, 0, 3, 4. At step 2 the value 1 - 2 wraps around to a huge
    // size_t, which the range check skips just as it skips an index past the end.
    for (size_t i : {index + step, index - step}) {
      if (i >= controls.size()) continue;
      Gtk::Widget* control = controls[i];
      if (control->is_sensitive() && control->get_visible()) {
        control->grab_focus();
        if (control->has_focus()) return;
      }
    }
  }
}

// Names with an @ are GTK colour references that this block does not define, so the theme has to.
// Buttons clear background-image because a theme's gradient would otherwise be drawn over the
// background colour. The class names must match those given to add_class in the code below.
const char* const kCheatsCss =
    ".cheats-sheet, .cheats-sheet viewport { background: transparent; }\n"
    ".cheats-title { font-family: \"Aeromatics\"; color: @gold; font-size: 20px; "
    "letter-spacing: 2px; }\n"
    ".cheats-badge { background-color: @goldDeep; color: #2A1016; font-size: 11px; "
    "font-weight: bold; padding: 3px 8px; border-radius: 6px; letter-spacing: 1px; }\n"
    ".cheats-heading { font-family: \"Aeromatics\"; color: @gold; font-size: 15px; "
    "letter-spacing: 1px; }\n"
    ".cheats-divider { background-color: @wineBorder; min-height: 1px; }\n"
    ".cheats-label { color: @cream; font-size: 14px; }\n"
    ".cheats-note { color: @muted; font-size: 12px; }\n"
    ".cheats-button { background-image: none; background-color: rgba(0,0,0,0.32); "
    "border: none; box-shadow: none; border-radius: 10px; padding: 4px 12px; min-height: 26px; }\n"
    ".cheats-button label { color: @cream; font-size: 13px; }\n"
    ".cheats-button:hover { background-color: rgba(0,0,0,0.45); }\n"
    ".cheats-button:disabled { background-color: rgba(0,0,0,0.14); }\n"
    ".cheats-button:disabled label { color: @muted; }\n"
    ".cheats-field { background-color: rgba(0,0,0,0.32); color: @cream; border: 1px solid "
    "@wineBorder; border-radius: 8px; min-height: 26px; padding: 2px 6px; }\n"
    ".cheats-switch:checked { background-color: @gold; border-color: @goldDeep; }\n"
    ".cheats-switch:checked slider { background-color: @cream; }\n";

// The controller while it lives and belongs to its game.
std::shared_ptr<CheatsController> attached(const std::weak_ptr<CheatsController>& weak) {
  // The returned shared_ptr keeps the controller alive while the caller uses it. A controller can
  // still exist after its dispose, hence the second test; both cases come out as null.
  auto controller = weak.lock();
  return controller && !controller->disposed() ? controller : nullptr;
}

// A control's action on the controller, which does nothing once that has gone with its game.
template <typename Act>
auto onAttached(std::weak_ptr<CheatsController> weak, Act act) {
  // The parameter pack lets one wrapper serve buttons (no value), number rows (int64_t) and
  // switches (bool). The weak pointer is looked up at each call, not when the control is built,
  // and `live` holds the controller until the action returns.
  return [weak = std::move(weak), act = std::move(act)](auto... values) {
    if (auto live = attached(weak)) act(*live, values...);
  };
}

Gtk::Box* column(int spacing = 2) {
  return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
}

Gtk::Label* styledLabel(const std::string& text, const char* cssClass) {
  addThemeCss(kCheatsCss);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->get_style_context()->add_class(cssClass);
  return label;
}

}  // namespace

CheatsButton::CheatsButton(const std::string& label, std::function<void()> action, bool disabled)
    : Gtk::Button(label), action_(std::move(action)) {
  addThemeCss(kCheatsCss);
  set_name("cheats-" + label);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("cheats-button");
  set_sensitive(!disabled);
}

void CheatsButton::on_clicked() {
  // This override is the signal's default handler and runs before handlers connected to
  // signal_clicked. An empty action is allowed: the redeal row passes none and connects its own
  // handler instead.
  guardCallback("cheats button", [&] {
    if (action_) action_();
  });
}

Gtk::Widget* makeCheatsHeading(const std::string& text) {
  auto* box = column(6);
  box->set_margin_top(6);
  box->pack_start(*styledLabel(text, "cheats-heading"), Gtk::PACK_SHRINK);
  auto* line = Gtk::make_managed<Gtk::Box>();
  line->get_style_context()->add_class("cheats-divider");
  box->pack_start(*line, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Label* makeCheatsLabel(const std::string& text) { return styledLabel(text, "cheats-label"); }
Gtk::Label* makeCheatsNote(const std::string& text) { return styledLabel(text, "cheats-note"); }

std::string cheatsStepLabel(int64_t step) {
  return step >= 1 ? "+" + std::to_string(step) : std::to_string(step);
}

CheatsNumberRow::CheatsNumberRow(const std::string& label, const std::optional<std::string>& note,
                                 int64_t value, const std::vector<int64_t>& steps,
                                 std::optional<int64_t> minimum,
                                 std::function<void(int64_t)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  set_name("cheats-row-" + label);
  auto* text = column();
  text->set_size_request(128, -1);
  text->set_valign(Gtk::ALIGN_CENTER);
  auto* name = makeCheatsLabel(label);
  // Without a limit a wrapping label may ask for a width that fits much more of its text. One
  // character keeps that request small, so the column stays near its 128 pixels and the text wraps
  // inside it.
  name->set_max_width_chars(1);
  text->pack_start(*name, Gtk::PACK_SHRINK);
  if (note) {
    auto* small = makeCheatsNote(*note);
    small->set_max_width_chars(1);
    text->pack_start(*small, Gtk::PACK_SHRINK);
  }
  pack_start(*text, Gtk::PACK_SHRINK);
  field_.set_name("cheats-field");
  field_.set_text(std::to_string(value));
  field_.set_width_chars(5);
  field_.set_max_width_chars(7);
  field_.set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
  field_.set_valign(Gtk::ALIGN_CENTER);
  field_.get_style_context()->add_class("cheats-field");
  // Typed text counts only once the entry is activated with Enter; until then the match is
  // unchanged. Text that is no whole number does not reach `onChange`.
  field_.signal_activate().connect([this, minimum, onChange] {
    guardCallback("cheats field",
                  [&] { submitCheatsNumber(field_.get_text().raw(), minimum, onChange); });
  });
  pack_start(field_, Gtk::PACK_SHRINK);
  for (int64_t step : steps) {
    // Steps start from the value the row was built with, not from what stands in the field, so it
    // takes the rebuild after a change for a second press to go further. With bolts at 0 and a
    // step of -1, `next` is -1 and is raised to the minimum, so `onChange` gets 0.
    auto* button =
        Gtk::make_managed<CheatsButton>(cheatsStepLabel(step), [value, step, minimum, onChange] {
          int64_t next = value + step;
          if (minimum && next < *minimum) next = *minimum;
          onChange(next);
        });
    button->set_valign(Gtk::ALIGN_CENTER);
    steps_.emplace_back(step, button);
    pack_start(*button, Gtk::PACK_SHRINK);
  }
}

// Returns null for a step the row was not given. The button is a child of the row, so the pointer
// must not be kept beyond the next rebuild.
CheatsButton* CheatsNumberRow::step(int64_t step) {
  for (auto& [s, button] : steps_) {
    if (s == step) return button;
  }
  return nullptr;
}

CheatsSwitchRow::CheatsSwitchRow(const std::string& label, const std::string& note, bool value,
                                 std::function<void(bool)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), onChange_(std::move(onChange)) {
  set_name("cheats-switch-" + label);
  auto* text = column();
  text->pack_start(*makeCheatsLabel(label), Gtk::PACK_SHRINK);
  auto* small = makeCheatsNote(note);
  small->set_max_width_chars(1);
  text->pack_start(*small, Gtk::PACK_SHRINK);
  pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  // Set before the signal is connected, so showing the current value does not count as a change
  // and calls nothing.
  switch_.set_active(value);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.get_style_context()->add_class("cheats-switch");
  switch_.property_active().signal_changed().connect([this] {
    guardCallback("cheats switch", [&] {
      if (onChange_) onChange_(switch_.get_active());
    });
  });
  pack_start(switch_, Gtk::PACK_SHRINK);
}

CheatsActionRow::CheatsActionRow(const std::string& label, const std::string& note,
                                 std::function<void()> action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
  auto* button = Gtk::make_managed<CheatsButton>(label, std::move(action));
  button->set_halign(Gtk::ALIGN_START);
  // The button has to stay the first child: the seat section finds it with get_children().front().
  pack_start(*button, Gtk::PACK_SHRINK);
  auto* small = makeCheatsNote(note);
  small->set_max_width_chars(1);
  pack_start(*small, Gtk::PACK_SHRINK);
}

Gtk::Widget* makeCheatsSeatSection(const std::shared_ptr<CheatsController>& shown, int seat,
                                   const RiggedRedeal& riggedRedeal) {
  CheatsController& controller = *shown;
  const std::weak_ptr<CheatsController> c = shown;
  const std::vector<std::string> names = controller.target().seatNames();
  const Agreements& rules = controller.target().agreements();
  // The switch's lambda copies these two numbers and so works with the agreements as they were at
  // build time. `controller` and `rules` are plain references for use during the build; a control
  // must not capture them.
  const Points threshold = rules.barrelThreshold;
  const Points penalty = rules.barrelPenalty;
  auto* section = column(10);
  section->set_name("cheats-seat-" + std::to_string(seat));
  section->pack_start(*makeCheatsHeading(names.at(seat)), Gtk::PACK_SHRINK);
  section->pack_start(
      *Gtk::make_managed<CheatsNumberRow>(
          "score", std::nullopt, controller.scoreOf(seat), std::vector<int64_t>{-50, -5, 5, 50},
          std::nullopt,
          onAttached(c, [seat](CheatsController& live, int64_t v) { live.setScore(seat, v); })),
      Gtk::PACK_SHRINK);
  section->pack_start(*Gtk::make_managed<CheatsSwitchRow>(
                          "on the barrel", "sets the score to exactly " + std::to_string(threshold),
                          controller.isOnBarrel(seat),
                          onAttached(c,
                                     [seat, threshold, penalty](CheatsController& live, bool on) {
                                       // With a threshold of 880 and a penalty of 120, off at 880
                                       // stores 760. If the score has moved away from the
                                       // threshold since the row was built, turning the switch off
                                       // must not touch it; nothing is written then, so refresh()
                                       // is needed to bring the row back in line.
                                       if (on) {
                                         live.setScore(seat, threshold);
                                       } else if (live.scoreOf(seat) == threshold) {
                                         live.setScore(seat, threshold - penalty);
                                       } else {
                                         live.refresh();  // the switch shows the score again
                                       }
                                     })),
                      Gtk::PACK_SHRINK);
  section->pack_start(*Gtk::make_managed<CheatsNumberRow>(
                          "barrel tries", "shown on the barrel marker once it is above zero",
                          controller.barrelTriesOf(seat), std::vector<int64_t>{-1, 1}, 0,
                          onAttached(c, [seat](CheatsController& live,
                                               int64_t v) { live.setBarrelTries(seat, v); })),
                      Gtk::PACK_SHRINK);
  section->pack_start(
      *Gtk::make_managed<CheatsNumberRow>(
          "bolts", std::nullopt, controller.boltsOf(seat), std::vector<int64_t>{-1, 1}, 0,
          onAttached(c, [seat](CheatsController& live, int64_t v) { live.setBolts(seat, v); })),
      Gtk::PACK_SHRINK);
  section->pack_start(
      *Gtk::make_managed<CheatsNumberRow>(
          "passes", std::nullopt, controller.passesOf(seat), std::vector<int64_t>{-1, 1}, 0,
          onAttached(c, [seat](CheatsController& live, int64_t v) { live.setPasses(seat, v); })),
      Gtk::PACK_SHRINK);
  // The null action leaves the button's own handler with nothing to do. The click is connected
  // further down, because closing the sheet starts from the button itself, which does not exist
  // until the row is made.
  auto* redeal = Gtk::make_managed<CheatsActionRow>(
      "redeal this round, good cards here", "restarts the deal from the scores as they stand",
      nullptr);
  section->pack_start(*redeal, Gtk::PACK_SHRINK);
  // The action closes the sheet first, so it needs the row it lives in.
  auto* button = dynamic_cast<CheatsButton*>(redeal->get_children().front());
  button->signal_clicked().connect([button, seat, riggedRedeal] {
    guardCallback("rigged redeal", [&] {
      RiggedRedeal redealNow = riggedRedeal;
      if (DialogLayer* layer = DialogLayer::of(*button)) layer->close(*button);
      if (redealNow) redealNow(seat);
    });
  });
  return section;
}

Gtk::Widget* makeCheatsTableSection(const std::shared_ptr<CheatsController>& shown) {
  CheatsController& controller = *shown;
  const std::weak_ptr<CheatsController> c = shown;
  auto* section = column(10);
  section->set_name("cheats-table");
  section->pack_start(*makeCheatsHeading("TABLE"), Gtk::PACK_SHRINK);
  section->pack_start(*Gtk::make_managed<CheatsSwitchRow>(
                          "peek at every hand", "turns the opponents' cards and the widow face-up",
                          controller.peeking(),
                          onAttached(c, [](CheatsController& live, bool on) { live.setPeek(on); })),
                      Gtk::PACK_SHRINK);
  section->pack_start(
      *Gtk::make_managed<CheatsSwitchRow>(
          "golden deal next", "doubles what everybody scores on the next hand",
          controller.goldenDealNext(),
          onAttached(c, [](CheatsController& live, bool on) { live.setGoldenDealNext(on); })),
      Gtk::PACK_SHRINK);
  section->pack_start(*makeCheatsLabel("end this round now"), Gtk::PACK_SHRINK);
  section->pack_start(
      *makeCheatsNote("Plays the rest of the deal out on autopilot and scores it as though it had "
                      "ended this way. The barrel, the traps and the bolt penalties all apply as "
                      "usual. The round-over summary is skipped \u2014 read the hand in the score "
                      "log."),
      Gtk::PACK_SHRINK);
  auto* endings = Gtk::make_managed<Gtk::FlowBox>();
  endings->set_selection_mode(Gtk::SELECTION_NONE);
  endings->set_homogeneous(false);
  endings->set_column_spacing(8);
  endings->set_row_spacing(8);
  endings->set_max_children_per_line(3);
  const std::pair<const char*, ForcedHandEnding> buttons[] = {
      {"declarer made it", ForcedHandEnding::madeContract},
      {"declarer failed", ForcedHandEnding::failedContract},
      {"declarer gave up", ForcedHandEnding::distributed},
  };
  for (const auto& [label, ending] : buttons) {
    // All three buttons are built disabled while an ending is being played out, matching the
    // controller, which ignores a second request until the next deal.
    endings->add(*Gtk::make_managed<CheatsButton>(
        label,
        onAttached(c, [ending = ending](CheatsController& live) { live.endRoundNow(ending); }),
        controller.autopilotRunning()));
  }
  section->pack_start(*endings, Gtk::PACK_SHRINK);
  section->pack_start(
      *Gtk::make_managed<CheatsActionRow>(
          "forget the counters this console set",
          "puts the bolt and pass markers back to what the match history says, and takes the "
          "peek off. Scores are the match itself and are left where they are.",
          onAttached(c, [](CheatsController& live) { live.forgetOverrides(); })),
      Gtk::PACK_SHRINK);
  return section;
}

CheatsSheet::CheatsSheet(std::weak_ptr<CheatsController> controller, RiggedRedeal riggedRedeal)
    : controller_(std::move(controller)), riggedRedeal_(std::move(riggedRedeal)) {
  addThemeCss(kCheatsCss);
  set_name("cheats-sheet");
  get_style_context()->add_class("cheats-sheet");
  // Without sideways scrolling the content's minimum width becomes the sheet's own, so long labels
  // have to wrap.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_start(20);
  list_.set_margin_end(20);
  list_.set_margin_bottom(28);
  add(list_);
  rebuild();
  show_all();
}

// The listener reaches binding_ through `this`, so it has to be removed here, before the members
// are destroyed.
CheatsSheet::~CheatsSheet() {
  // A controller that went with its game took its listeners along.
  if (auto controller = controller_.lock()) controller->removeListener(listener_);
}

void CheatsSheet::on_realize() {
  Gtk::ScrolledWindow::on_realize();
  // A widget can be realized more than once. The binding and the listener are made the first time
  // only; otherwise each pass would leave another listener behind.
  if (binding_) return;
  binding_ = std::make_unique<RefreshBinding>(schedulerOf(*this), [this] { rebuild(); });
  if (auto controller = controller_.lock()) {
    // The listener only asks for a refresh. Rebuilding right away would destroy the button or
    // switch whose handler caused the notification while that handler is still running.
    listener_ = controller->addListener([this] { binding_->scheduleRefresh(); });
  }
}

void CheatsSheet::rebuild() {
  // The rebuild replaces every control, the focused one too; the keys stay where they were.
  std::optional<size_t> focused;
  // Remembers the position and not the pointer, since the focused widget is about to be replaced.
  // If the focus is outside the list, `focused` stays empty and the rebuild leaves the focus
  // alone.
  if (Gtk::Widget* focus = windowFocus(list_); focus != nullptr && holdsFocus(list_)) {
    const std::vector<Gtk::Widget*> before = focusableIn(list_);
    const auto at = std::find(before.begin(), before.end(), focus);
    if (at != before.end()) focused = static_cast<size_t>(at - before.begin());
  }
  for (Gtk::Widget* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_margin_top(4);
  auto* title = styledLabel("CHEATS", "cheats-title");
  header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  auto* badge = styledLabel("TEST BUILD", "cheats-badge");
  badge->set_line_wrap(false);
  badge->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*badge, Gtk::PACK_SHRINK);
  list_.pack_start(*header, Gtk::PACK_SHRINK);
  const std::shared_ptr<CheatsController> controller = attached(controller_);
  if (DialogLayer* layer = DialogLayer::of(*this); layer != nullptr && !controller) {
    // The game it belonged to was replaced: nothing is left to move.
    layer->close(*this);
  }
  // A sheet that has just been told to close also takes this branch, so the section builders get
  // only a live controller with a runner.
  if (!controller || !controller->hasRunner()) {
    list_.pack_start(*makeCheatsNote("No local engine to move. The cheats work in a single-player "
                                     "match; online, the match belongs to the server."),
                     Gtk::PACK_SHRINK);
  } else {
    // At most three seats are shown, and fewer if the table has fewer names, which also keeps
    // names.at(seat) in range.
    const size_t seats = std::min<size_t>(controller->target().seatNames().size(), 3);
    for (size_t seat = 0; seat < seats; ++seat) {
      list_.pack_start(*makeCheatsSeatSection(controller, static_cast<int>(seat), riggedRedeal_),
                       Gtk::PACK_SHRINK);
    }
    list_.pack_start(*makeCheatsTableSection(controller), Gtk::PACK_SHRINK);
  }
  list_.show_all();
  // Runs after show_all(), because focusNearest() passes over controls that are not visible. An
  // ending button that is disabled as a result of its own press hands the focus to a neighbour
  // this way.
  if (focused && controller) focusNearest(focusableIn(list_), *focused);
}

Future<void> showCheatsSheet(Gtk::Widget& context, std::weak_ptr<CheatsController> controller,
                             RiggedRedeal riggedRedeal) {
  DialogLayer* layer = DialogLayer::of(context);
  // With no layer nothing can be shown; the finished future keeps a caller that awaits the close
  // from waiting for good.
  if (layer == nullptr) return readyFuture();
  SheetOptions options;
  options.initialFraction = 0.85;
  options.minFraction = 0.4;
  options.maxFraction = 0.95;
  options.dialog.barrierColor = Gdk::RGBA("rgba(0,0,0,0.55)");
  options.dialog.barrierName = "cheats-barrier";
  auto sheet = std::make_shared<CheatsSheet>(std::move(controller), std::move(riggedRedeal));
  Future<std::optional<std::monostate>> closed = layer->showSheet(sheet, options);
  Completer<void> done;
  Future<void> result = done.future();
  // Turns the sheet's optional result into a plain completion; the value it closes with is
  // dropped. The lambda takes parameters and no captures because it is a temporary: a coroutine
  // would read captures from it after it is gone, while parameters are moved into the coroutine's
  // frame and live until it ends.
  spawn([](Future<std::optional<std::monostate>> f, Completer<void> d) -> Task<void> {
    co_await f;
    d.complete();
  }(std::move(closed), done));
  return result;
}

namespace {

// Owns the controller: a sheet that is still open or closing when the game is replaced holds
// it only weakly, so it goes with its game.
class TableGameCheatsPanel : public TableCheats {
 public:
  explicit TableGameCheatsPanel(TableGame& game)
      : controller_(std::make_shared<CheatsController>(game)) {}

  void open(Gtk::Widget& context) override {
    TableScreen* screen = nullptr;
    // Climbs from the widget that asked for the sheet to the table screen around it. If there is
    // none, `state` stays empty and the redeal callback does nothing.
    for (Gtk::Widget* w = &context; w != nullptr && screen == nullptr; w = w->get_parent()) {
      screen = dynamic_cast<TableScreen*>(w);
    }
    // The screen and its state may go before the sheet does.
    std::weak_ptr<TableScreenState> state;
    if (screen != nullptr && screen->state() != nullptr) state = screen->state()->weak_from_this();
    RiggedRedeal redeal = [state](int seat) {
      if (auto live = state.lock()) live->riggedRedeal(seat);
    };
    (void)showCheatsSheet(context, controller_, std::move(redeal));
  }
  // Disposing notifies the open sheet, and the rebuild that follows finds the controller detached
  // and closes the sheet.
  void dispose() override { controller_->dispose(); }

 private:
  std::shared_ptr<CheatsController> controller_;
};

}  // namespace

void installTableCheats() {
  // The checks run when the maker is called for a game, not once at install time. Null means no
  // panel: for a game that is not a TableGame, or while cheatsAvailable() is false.
  setTableCheatsMaker([](TableScreenGame& game) -> std::unique_ptr<TableCheats> {
    auto* table = dynamic_cast<TableGame*>(&game);
    if (table == nullptr || !cheatsAvailable()) return nullptr;
    return std::make_unique<TableGameCheatsPanel>(*table);
  });
}

}  // namespace vellisar
