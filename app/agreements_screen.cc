/*
 * Lets the player edit the stored rules record through preset chips, rows of numeric choices and
 * switches. The controls are only a view of that record: a tap goes to edit(), which compares with
 * the store and hands a change to the runner, and the store's notification brings refresh(), which
 * redraws every control. The constructor fills the controls once itself, because listening starts
 * only when the screen is first realized; the check for a saved game starts then too. ChipWrap
 * supplies the wrapping lines in which the chips stand.
 */
#include "app/agreements_screen.h"

#include <algorithm>

#include "app/app_theme.h"
#include "app/panels.h"
#include "app/ui_scheduler.h"
#include "base/errors.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "game/saved_match.h"
#include "l10n/agreement_labels.h"
#include "l10n/app_strings.h"

namespace vellisar {

namespace {

// Rules with more classes win: a chip that is both selected and inactive loses the gold fill but
// keeps a @goldDeep border, so the stored choice can still be made out in a row that has no
// effect.
const char* const kAgreementsCss =
    ".agreements scrolledwindow, .agreements viewport { background: transparent; }\n"
    ".agreement-row { padding: 10px 18px; }\n"
    ".agreement-label { color: @cream; font-size: 15px; }\n"
    ".agreement-label.inactive { color: @muted; }\n"
    "button.agreement-chip { min-height: 0; min-width: 0; padding: 3px 10px; margin: 3px 0;"
    " border-radius: 11px; border: 1px solid @wineBorder; background-image: none;"
    " background-color: @wineBorder; box-shadow: none; text-shadow: none; }\n"
    "button.agreement-chip label { color: @cream; font-size: 13px; }\n"
    "button.agreement-chip.inactive label { color: @muted; }\n"
    "button.agreement-chip.selected { background-color: @gold; border-color: @gold; }\n"
    "button.agreement-chip.selected label { color: #1A1208; font-weight: bold; }\n"
    "button.agreement-chip.selected.inactive { background-color: @wineBorder;"
    " border-color: @goldDeep; }\n"
    "button.agreement-chip.selected.inactive label { color: @muted; }\n"
    // The focus ring stands just outside a chip, where it shows on the gold one too, and inside
    // the gap to the next chip or line.
    "button.agreement-chip { outline-offset: 1px; -gtk-outline-radius: 12px; }\n"
    "button.preset-chip { outline-offset: 3px; -gtk-outline-radius: 18px; }\n"
    "button.preset-chip { padding: 6px 14px; border-radius: 15px; background-image: none;"
    " background-color: @darkFill; border: 1px solid @wineBorder; box-shadow: none;"
    " text-shadow: none; }\n"
    "button.preset-chip label { color: @muted; font-weight: bold; font-size: 14px; }\n"
    "button.preset-chip.selected { background-color: @gold; border-color: @gold; }\n"
    "button.preset-chip.selected label { color: @darkFill; }\n"
    ".preset-body { padding: 14px 18px; }\n"
    ".preset-description { color: @muted; font-size: 12px; }\n";

// Setting a class that is already there, or removing one that is not, changes nothing, so
// refreshes can call this without checking.
void setClass(Gtk::Widget& widget, const char* name, bool on) {
  auto style = widget.get_style_context();
  if (on) {
    style->add_class(name);
  } else {
    style->remove_class(name);
  }
}

}  // namespace

// An empty id equals none of the strings, so a record that matches no preset gets the custom
// label, and so does an id not listed here. A new preset needs a branch here and in
// presetDescription.
std::string presetLabel(const AppStrings& s, std::optional<std::string_view> id) {
  if (id == "classic") return s.agreementsPresetClassic();
  if (id == "strict") return s.agreementsPresetStrict();
  if (id == "everything") return s.agreementsPresetEverything();
  if (id == "gentle") return s.agreementsPresetGentle();
  return s.agreementsPresetCustom();
}

std::string presetDescription(const AppStrings& s, std::optional<std::string_view> id) {
  if (id == "classic") return s.agreementsPresetClassicBody();
  if (id == "strict") return s.agreementsPresetStrictBody();
  if (id == "everything") return s.agreementsPresetEverythingBody();
  if (id == "gentle") return s.agreementsPresetGentleBody();
  return s.agreementsPresetCustomBody();
}

// Zero has a meaning of its own for three keys: "barrelAttempts" at 0 reads as unlimited,
// "trapHigh" and "trapLow" at 0 as off. For other keys 0 is printed as "0", and other values are
// always printed as digits.
std::string agreementChipLabel(const AppStrings& s, std::string_view key, int64_t value) {
  if (value == 0 && key == "barrelAttempts") return s.agrUnlimited();
  if (value == 0 && (key == "trapHigh" || key == "trapLow")) return s.agrOff();
  return std::to_string(value);
}

AgreementChip::AgreementChip(std::string name, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  set_name(std::move(name));
  set_relief(Gtk::RELIEF_NONE);
  // One Tab stop per chip, as in a GTK button group; Return and Space click it.
  set_can_focus(true);
  set_valign(Gtk::ALIGN_CENTER);
}

// The label is written only when it differs, so a refresh without changes does not touch it.
// Inactive affects the look alone; the chip still takes taps.
void AgreementChip::showState(const std::string& label, bool selected, bool inactive) {
  if (get_label() != label) set_label(label);
  selected_ = selected;
  setClass(*this, "selected", selected);
  setClass(*this, "inactive", inactive);
}

void AgreementChip::on_clicked() {
  guardCallback("agreement chip", [&] {
    if (onTap_) onTap_();
  });
}

// Without a window of its own the container shares its parent's coordinates, which is why
// on_size_allocate adds its own origin to each chip's place.
ChipWrap::ChipWrap(int columnSpacing, int rowSpacing)
    : columnSpacing_(columnSpacing), rowSpacing_(rowSpacing) {
  set_has_window(false);
}

// set_parent() took a reference to each chip, and unparent() gives it back. The loop runs over a
// copy so that changes to the list cannot disturb it.
ChipWrap::~ChipWrap() {
  for (Gtk::Widget* chip : std::vector<Gtk::Widget*>(chips_)) chip->unparent();
}

// The order of adding is the order on screen.
void ChipWrap::on_add(Gtk::Widget* child) {
  chips_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

// The chip leaves the list before it is unparented, so forall_vfunc cannot hand out a chip without
// a parent. A widget that is not in the list is ignored.
void ChipWrap::on_remove(Gtk::Widget* child) {
  auto it = std::find(chips_.begin(), chips_.end(), child);
  if (it == chips_.end()) return;
  chips_.erase(it);
  child->unparent();
  queue_resize();
}

// Hidden chips are passed on as well. The flag for internal children is ignored, since the
// container has none.
void ChipWrap::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove the chip it is given.
  for (Gtk::Widget* chip : std::vector<Gtk::Widget*>(chips_)) callback(chip->gobj(), data);
}

Gtk::SizeRequestMode ChipWrap::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is the widest chip, one per line; the natural width puts all of them on a single
// line. Chips of 40, 60 and 50 with a spacing of 8 give 60 and 166. Hidden chips count for
// nothing, not even a gap, and with no visible chip both are 0.
void ChipWrap::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  int shown = 0;
  for (const Gtk::Widget* chip : chips_) {
    if (!chip->get_visible()) continue;
    int chipMin = 0, chipNat = 0;
    chip->get_preferred_width(chipMin, chipNat);
    minimum = std::max(minimum, chipNat);
    natural += chipNat + (shown++ > 0 ? columnSpacing_ : 0);
  }
}

// Once the width is fixed the lines are fixed too, so there is just one possible height.
void ChipWrap::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = layout(width, nullptr);
}

// Asked without a width, the height is that of the natural width, where all chips fit on one line.
void ChipWrap::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minW = 0, natW = 0;
  get_preferred_width_vfunc(minW, natW);
  get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void ChipWrap::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// Places the chips line by line and returns the total height. Measuring passes no `places`,
// allocating does; sharing the code keeps the requested height and the real layout in step. With
// width 100, spacings 8 and 6 and chips 40, 40 and 60 wide, each 20 high, the second starts at 48
// and ends at 88, the third would end at 156 and moves to y = 26, and the result is 46.
int ChipWrap::layout(int width, std::vector<Gtk::Allocation>* places) const {
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  int x = 0, y = 0, lineHeight = 0;
  // Index of the current line's first entry, needed because the line's height is known only once
  // its last chip has been measured.
  size_t lineStart = places ? places->size() : 0;
  // A finished line's chips all take its height, so that they sit on one middle.
  auto endLine = [&] {
    if (places) {
      for (size_t i = lineStart; i < places->size(); ++i) (*places)[i].set_height(lineHeight);
      lineStart = places->size();
    }
    y += lineHeight;
  };
  bool first = true;
  for (const Gtk::Widget* chip : chips_) {
    if (!chip->get_visible()) continue;
    int chipMin = 0, chipNat = 0;
    chip->get_preferred_width(chipMin, chipNat);
    // A chip gets its natural width, cut to the line but never below its minimum. With natural 120
    // and minimum 30, a line of 100 gives 100, and a line of 20 gives 30, which sticks out.
    const int w = std::min(chipNat, std::max(width, chipMin));
    // The very first chip is exempt from the check, so a chip too wide for the line does not leave
    // an empty line above it.
    if (!first && x + columnSpacing_ + w > width) {
      endLine();
      y += rowSpacing_;
      x = 0;
      lineHeight = 0;
    } else if (!first) {
      x += columnSpacing_;
    }
    int hMin = 0, hNat = 0;
    chip->get_preferred_height_for_width(w, hMin, hNat);
    lineHeight = std::max(lineHeight, hNat);
    // Right-to-left text mirrors the position: in a width of 100, a chip 40 wide at x = 48 goes to
    // 12.
    if (places) places->emplace_back(rtl ? width - x - w : x, y, w, hNat);
    x += w;
    first = false;
  }
  // Closes the last line, which gets no row spacing after it. Without visible chips the height
  // stays 0.
  if (!first) endLine();
  return y;
}

void ChipWrap::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  std::vector<Gtk::Allocation> places;
  layout(allocation.get_width(), &places);
  // `places` has entries for visible chips only, so this index moves on only for those, skipping
  // exactly the chips that layout() skipped.
  size_t i = 0;
  for (Gtk::Widget* chip : chips_) {
    if (!chip->get_visible()) continue;
    Gtk::Allocation a = places[i++];
    a.set_x(a.get_x() + allocation.get_x());
    a.set_y(a.get_y() + allocation.get_y());
    chip->size_allocate(a);
  }
}

NumericAgreementRow::NumericAgreementRow(const NumericAgreement& agreement,
                                         std::function<void(int64_t)> onChoice)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), agreement_(agreement), onChoice_(std::move(onChoice)) {
  set_name("row-" + std::string(agreement.key));
  get_style_context()->add_class("agreement-row");
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.get_style_context()->add_class("agreement-label");
  wrap_.set_halign(Gtk::ALIGN_END);
  wrap_.set_valign(Gtk::ALIGN_CENTER);
  // The chips are made once: only the barrel threshold's values follow the record, and there
  // are always two of them.
  const size_t count = agreement.choices(Agreements{}).size();
  // Each chip remembers its position and not a value, because show() can change the value at that
  // position. A tap looks it up in shownChoices_, and until the first show() that list is empty
  // and a tap does nothing.
  for (size_t i = 0; i < count; ++i) {
    auto* chip = Gtk::make_managed<AgreementChip>("", [this, i] {
      if (i < shownChoices_.size() && onChoice_) onChoice_(shownChoices_[i]);
    });
    chip->get_style_context()->add_class("agreement-chip");
    wrap_.add(*chip);
    chips_.push_back(chip);
  }
  auto* row = Gtk::make_managed<LabeledRow>(label_, wrap_, LabeledRowAlignment::center,
                                            LabeledRowOverflowAlignment::end);
  pack_start(*row, Gtk::PACK_SHRINK);
  show_all();
}

void NumericAgreementRow::show(const AppStrings& strings, const Agreements& rules) {
  const std::string text = numericAgreementLabel(strings, agreement_.key);
  if (label_.get_text() != text) label_.set_text(text);
  const bool inactive = agreement_.isDisabled(rules);
  setClass(label_, "inactive", inactive);
  // Stored before the chips are updated, so that taps and labels refer to the same values.
  shownChoices_ = agreement_.choices(rules);
  const int64_t current = agreement_.get(rules);
  // A chip without a choice is hidden. If the stored value is not among the choices, no chip is
  // selected.
  for (size_t i = 0; i < chips_.size(); ++i) {
    const bool there = i < shownChoices_.size();
    chips_[i]->set_visible(there);
    if (!there) continue;
    const int64_t value = shownChoices_[i];
    // The name follows the value, so a chip is found by what it stands for: key "trapHigh" with
    // value 0 gives "chip-trapHigh-0".
    const std::string name = "chip-" + std::string(agreement_.key) + "-" + std::to_string(value);
    if (chips_[i]->get_name() != name) chips_[i]->set_name(name);
    chips_[i]->showState(agreementChipLabel(strings, agreement_.key, value), value == current,
                         inactive);
  }
}

AgreementsScreen::AgreementsScreen(SettingsStore& store, SavedMatchStore& savedGames,
                                   RunningGame runningGame, ChangeRunner runChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      PageState<AgreementsScreenState>(std::make_unique<PageScreenHost>(*this), savedGames,
                                       runningGame),
      store_(store),
      savedGames_(savedGames),
      runChange_(std::move(runChange)),
      bar_(AppStrings::current().settingsAgreements()) {
  addThemeCss(kAgreementsCss);
  set_name("agreements-screen");
  get_style_context()->add_class("agreements");

  for (const AgreementPreset& preset : kAgreementPresets) {
    auto* chip = Gtk::make_managed<AgreementChip>("preset-" + std::string(preset.id), [&] {
      // Tapping the preset that already applies changes nothing. Any other preset replaces the
      // whole record, not single rules.
      edit([&](const Agreements& r) { return r.presetId() != preset.id; },
           [&] { return preset.rules; });
    });
    chip->get_style_context()->add_class("preset-chip");
    presetWrap_.add(*chip);
    // presetChips_ runs parallel to kAgreementPresets; refresh() and presetChip() rely on equal
    // indices.
    presetChips_.push_back(chip);
  }
  description_.set_name("preset-description");
  description_.set_xalign(0);
  description_.set_line_wrap(true);
  description_.get_style_context()->add_class("preset-description");
  presetBody_.get_style_context()->add_class("preset-body");
  presetBody_.pack_start(presetWrap_, Gtk::PACK_SHRINK);
  presetBody_.pack_start(description_, Gtk::PACK_SHRINK);
  const AppStrings& strings = AppStrings::current();
  presetSection_ = Gtk::make_managed<SettingsSection>(presetBody_, strings.agreementsPreset());
  list_.pack_start(*presetSection_, Gtk::PACK_SHRINK);

  // Pointers to the groups and their entries are kept in the members and callbacks, so the entries
  // must stay in place for as long as the screen exists.
  for (const AgreementGroup& group : agreementGroups()) {
    std::vector<Gtk::Widget*> rows;
    for (const NumericAgreement& n : group.numeric) {
      auto* row = Gtk::make_managed<NumericAgreementRow>(n, [this, &n](int64_t choice) {
        // The new record is made from the store when the change is applied, not when the chip is
        // tapped, so edits made in between are kept. Capturing the store rather than `this` leaves
        // the change independent of the screen.
        edit([&n, choice](const Agreements& r) { return n.get(r) != choice; },
             [&store = store_, &n, choice] { return n.set(store.rules(), choice); });
      });
      numeric_.emplace_back(&n, row);
      rows.push_back(row);
    }
    for (const BooleanAgreement& b : group.switches) {
      // The bare key serves as the title only until the refresh() at the end of the constructor
      // sets the real one.
      auto* row = Gtk::make_managed<SwitchRow>(
          std::string(b.key), std::nullopt, b.get(store_.rules()), [this, &b](bool value) {
            edit([&b, value](const Agreements& r) { return b.get(r) != value; },
                 [&store = store_, &b, value] { return b.set(store.rules(), value); });
          });
      row->set_name("switch-" + std::string(b.key));
      switches_.emplace_back(&b, row);
      rows.push_back(row);
    }
    auto* section =
        Gtk::make_managed<SettingsSection>(rows, agreementGroupLabel(strings, group.key));
    groups_.push_back({&group, section});
    list_.pack_start(*section, Gtk::PACK_SHRINK);
  }

  list_.set_margin_top(8);
  list_.set_margin_bottom(24);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.add(list_);
  // On a wide window the sections keep a readable width, centred, as the settings' do.
  keepReadableWidth(list_);
  page_.pack_start(bar_, Gtk::PACK_SHRINK);
  page_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  auto* background = Gtk::make_managed<ScreenBackground>(page_);
  pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Lets code that holds only the state ask for a redraw. The request goes through guardChanged_,
  // which binding_ listens to once the screen is realized.
  state()->rebuild = [this] { guardChanged_.notify(); };
  refresh();
}

AgreementsScreen::~AgreementsScreen() = default;

void AgreementsScreen::on_realize() {
  Gtk::Box::on_realize();
  // A widget can be realized more than once. The existing binding marks the first time, so the
  // screen neither listens twice nor repeats the saved game check.
  if (binding_) return;
  binding_ = std::make_unique<RefreshBinding>(schedulerOf(*this), [this] { refresh(); });
  binding_->listenTo(store_);
  binding_->listenTo(guardChanged_);
  checkSavedGame();
}

// Until the check has finished an edit counts as one without a saved game.
void AgreementsScreen::checkSavedGame() {
  // The coroutine holds the state weakly and locks it only after the load, so a screen closed
  // meanwhile is not kept alive and the late result is dropped.
  spawn(
      [](std::weak_ptr<AgreementsScreenState> self, SavedMatchStore& saved) -> Task<void> {
        auto loaded = co_await loadSavedMatch(saved);
        auto me = self.lock();
        if (!me) co_return;
        me->hasSavedGame = loaded.has_value();
        if (me->rebuild) me->rebuild();
      }(weak(), savedGames_),
      [](std::exception_ptr error) { reportUncaughtError(error, "agreements saved game check"); });
}

// Rewrites everything from the store and the current strings, titles included, so one path serves
// a changed rule and a changed language alike.
void AgreementsScreen::refresh() {
  ++refreshes_;
  const AppStrings& s = AppStrings::current();
  const Agreements& rules = store_.rules();
  bar_.setTitle(s.settingsAgreements());

  // Empty when the record matches no preset: then no chip is selected and the custom description
  // appears.
  const std::optional<std::string_view> id = rules.presetId();
  presetSection_->header().setTitle(s.agreementsPreset());
  for (size_t i = 0; i < presetChips_.size(); ++i) {
    const std::string_view chipId = kAgreementPresets[i].id;
    presetChips_[i]->showState(presetLabel(s, chipId), id == chipId, false);
  }
  const std::string description = presetDescription(s, id);
  if (description_.get_text() != description) description_.set_text(description);

  for (const Group& g : groups_) g.section->header().setTitle(agreementGroupLabel(s, g.group->key));
  for (auto& [agreement, row] : numeric_) row->show(s, rules);
  for (auto& [agreement, row] : switches_) {
    // The title is passed the rules as well as the key, so it has to be recomputed along with the
    // value.
    row->update(agreementTitle(s, agreement->key, rules), std::nullopt, agreement->get(rules));
  }
}

// `changes` tells whether the edit would alter the stored record, and `make` builds the new one.
// For a row whose stored value is 5, tapping 5 ends here, while tapping another value goes on to
// the runner.
void AgreementsScreen::edit(std::function<bool(const Agreements&)> changes,
                            std::function<Agreements()> make) {
  // The stored record decides, not what the controls showed.
  if (!changes(store_.rules()) || !mounted()) return;
  // `make` is called inside the closure, so nothing is computed or stored unless the runner
  // carries the change out.
  std::function<void()> change = [&store = store_, make = std::move(make)] {
    store.setRules(make());
  };
  spawn(runChange_(weak(), std::move(change)),
        [](std::exception_ptr error) { reportUncaughtError(error, "agreements change"); });
}

// These three lookups throw a StateError for an unknown id or key instead of returning null, so
// callers can use the reference directly.
AgreementChip& AgreementsScreen::presetChip(std::string_view id) {
  for (size_t i = 0; i < presetChips_.size(); ++i) {
    if (kAgreementPresets[i].id == id) return *presetChips_[i];
  }
  throw StateError("no preset chip " + std::string(id));
}

NumericAgreementRow& AgreementsScreen::numericRow(std::string_view key) {
  for (auto& [agreement, row] : numeric_) {
    if (agreement->key == key) return *row;
  }
  throw StateError("no numeric row " + std::string(key));
}

SwitchRow& AgreementsScreen::switchRow(std::string_view key) {
  for (auto& [agreement, row] : switches_) {
    if (agreement->key == key) return *row;
  }
  throw StateError("no switch row " + std::string(key));
}

}  // namespace vellisar

namespace vellisar {

// Each call of the builder makes a new screen. The two stores are captured by reference and must
// outlive the route; runningGame is copied.
Route::Builder agreementsScreenPage(SettingsStore& settings, SavedMatchStore& savedGames,
                                    RunningGame runningGame) {
  return [&settings, &savedGames, runningGame] {
    return std::make_shared<AgreementsScreen>(settings, savedGames, runningGame);
  };
}

}  // namespace vellisar
