/*
 * Builds the rows of a settings page: tappable rows ending in a switch or an icon, and a row with
 * a drop-down. The switch and drop-down rows show the value their owner gave; a user's action only
 * calls a handler, and the control goes back to that value until an update brings another. While a
 * row sets its control from code it blocks its own signal connection, so that the change is not
 * taken for the user's.
 */
#include "app/setting_rows.h"

#include <glibmm/main.h>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "base/guard.h"

namespace vellisar {

namespace {

// The @ names are theme colours, which must be defined where this CSS is loaded. The negative
// outline offset draws the focus ring inside the row's edge.
const char* const kRowsCss =
    ".setting-row { padding: 14px 18px; }\n"
    ".row-title { color: @cream; font-size: 15px; }\n"
    ".row-subtitle { color: @muted; font-size: 12px; }\n"
    ".row-title.destructive, .row-icon.destructive { color: @red; }\n"
    ".row-icon { color: @muted; }\n"
    ".setting-row switch:checked { background-color: @gold; border-color: @goldDeep; }\n"
    ".setting-row switch:checked slider { background-color: @white; }\n"
    ".choice-row { padding: 10px 18px; }\n"
    ".choice-row combobox button { color: @gold; background-image: none; "
    "background-color: @darkFill; border: 1px solid @wineBorder; box-shadow: none; "
    "text-shadow: none; }\n"
    ".choice-row combobox arrow { color: @gold; }\n"
    ".choice-row combobox button cellview { color: @gold; }\n"
    // The drop-down's list is a menu of its own window, outside the row: found by GTK's name.
    "menu#gtk-combobox-popup-menu { background-color: @darkFill; border: 1px solid "
    "@wineBorder; padding: 4px 0; }\n"
    "menu#gtk-combobox-popup-menu menuitem { color: @cream; padding: 6px 14px; }\n"
    "menu#gtk-combobox-popup-menu menuitem:hover { background-color: @gold; color: @darkFill; "
    "}\n"
    "menu#gtk-combobox-popup-menu arrow { color: @gold; background-color: @darkFill; "
    "border-color: @wineBorder; }\n"
    ".navigation-row { outline-offset: -2px; -gtk-outline-radius: 10px; }\n";

void setUpTexts(Gtk::Box& column, Gtk::Label& title, Gtk::Label& subtitle) {
  title.set_xalign(0);
  title.set_line_wrap(true);
  title.get_style_context()->add_class("row-title");
  subtitle.set_xalign(0);
  subtitle.set_line_wrap(true);
  subtitle.get_style_context()->add_class("row-subtitle");
  // Shown only with a subtitle, whatever show_all() on an ancestor does.
  subtitle.set_no_show_all(true);
  column.pack_start(title, Gtk::PACK_SHRINK);
  column.pack_start(subtitle, Gtk::PACK_SHRINK);
  column.set_valign(Gtk::ALIGN_CENTER);
}

void showTexts(Gtk::Label& title, Gtk::Label& subtitle, const std::string& titleText,
               const std::optional<std::string>& subtitleText) {
  // Texts are compared first, so that an update that changes nothing costs the label no new
  // layout.
  if (title.get_text() != titleText) title.set_text(titleText);
  if (subtitleText) {
    if (subtitle.get_text() != *subtitleText) subtitle.set_text(*subtitleText);
    subtitle.show();
  } else {
    subtitle.hide();
  }
}

}  // namespace

TappableRow::TappableRow() {
  addThemeCss(kRowsCss);
  // Without a visible window the event box paints no background of its own, and what lies behind
  // the row shows through; it still receives events.
  set_visible_window(false);
  set_hexpand(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  line_.get_style_context()->add_class("setting-row");
  setUpTexts(text_, title_, subtitle_);
  line_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  add(line_);
  line_.show_all();

  gesture_ = Gtk::GestureMultiPress::create(*this);
  gesture_->set_button(GDK_BUTTON_PRIMARY);
  gesture_->signal_released().connect([this](int, double x, double y) {
    guardCallback("row tap", [&] {
      // The press grabs the pointer, so a release can arrive from outside the row. In a row 300
      // wide and 50 high, a release at (299, 49) is a tap and one at (300, 20) is not.
      if (x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height()) onTap();
    });
  });
}

void TappableRow::setTexts(const std::string& title, const std::optional<std::string>& subtitle) {
  showTexts(title_, subtitle_, title, subtitle);
}

SwitchRow::SwitchRow(const std::string& title, const std::optional<std::string>& subtitle,
                     bool value, std::function<void(bool)> onChanged)
    : value_(value), onChanged_(std::move(onChanged)) {
  switch_.set_valign(Gtk::ALIGN_CENTER);
  line().pack_end(switch_, Gtk::PACK_SHRINK);
  switch_.show();
  // GTK moves the switch itself; the row reports the wish and puts the given value back.
  stateSet_ = switch_.signal_state_set().connect(
      [this](bool) {
        guardCallback("switch row", [&] {
          onTap();
          // The reset waits for the idle loop because the switch is still in the middle of its own
          // change here. If the handler has called update() by then, the new value is the one
          // shown.
          Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SwitchRow::showValue));
        });
        // Returning true stops GTK's default handler, which would set the switch's state to match
        // the flipped position.
        return true;
      },
      false);
  update(title, subtitle, value);
}

void SwitchRow::update(const std::string& title, const std::optional<std::string>& subtitle,
                       bool value) {
  setTexts(title, subtitle);
  value_ = value;
  showValue();
}

void SwitchRow::showValue() {
  // Both properties count: with a value of false, a click leaves `active` true but `state` false,
  // and only the first shows that a reset is due.
  if (switch_.get_active() == value_ && switch_.get_state() == value_) return;
  // Setting `active` emits state-set again, which would otherwise be reported as another tap.
  stateSet_.block();
  switch_.set_active(value_);
  switch_.set_state(value_);
  stateSet_.unblock();
}

void SwitchRow::onTap() {
  // `value_` stays as it is, so two taps before an update ask for the same value: from false, the
  // handler gets true twice.
  if (onChanged_) onChanged_(!value_);
}

ChoiceRowBase::ChoiceRowBase(const std::string& title, const std::optional<std::string>& subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  addThemeCss(kRowsCss);
  get_style_context()->add_class("choice-row");
  setUpTexts(text_, title_, subtitle_);
  combo_.set_valign(Gtk::ALIGN_CENTER);
  // The list opens whole below the control, or above it where there is no room: as a menu over
  // the control it keeps the current item there and is cut at the screen's edge.
  combo_.set_wrap_width(1);
  // The managed row belongs to this box once packed, so `row_` is a plain pointer that is not
  // deleted here.
  row_ = Gtk::make_managed<RenderLabeledRow>(text_, combo_, LabeledRowAlignment::center,
                                             LabeledRowOverflowAlignment::end);
  pack_start(*row_, Gtk::PACK_SHRINK);
  // show_all() passes over the subtitle, whose visibility setTexts() then decides.
  show_all();
  setTexts(title, subtitle);
  // A drop-down would step through its values on these; they scroll the page instead.
  combo_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        switch (event->keyval) {
          case GDK_KEY_Page_Up:
          case GDK_KEY_Page_Down:
          case GDK_KEY_Home:
          case GDK_KEY_End:
          case GDK_KEY_KP_Page_Up:
          case GDK_KEY_KP_Page_Down:
          case GDK_KEY_KP_Home:
          case GDK_KEY_KP_End:
            // Stopping the emission keeps the drop-down's own key handler from running, while
            // returning false leaves the key unhandled, so that it travels on to the parent
            // widgets.
            g_signal_stop_emission_by_name(combo_.gobj(), "key-press-event");
            return false;
          default:
            return false;
        }
      },
      false);
  changed_ = combo_.signal_changed().connect(
      [this] { guardCallback("choice row", [&] { chosen(combo_.get_active_row_number()); }); });
}

void ChoiceRowBase::setTexts(const std::string& title, const std::optional<std::string>& subtitle) {
  showTexts(title_, subtitle_, title, subtitle);
}

void ChoiceRowBase::showChoices(const std::vector<std::string>& labels, int current) {
  // Clearing the list and selecting a row both emit the changed signal, which would reach chosen()
  // as if the user had picked something.
  changed_.block();
  // The list is refilled only for new labels. When a choice is merely put back, say from row 2 to
  // a `current` of 0, the items stay and only the selection moves.
  if (labels != shown_) {
    combo_.remove_all();
    for (const auto& label : labels) combo_.append(label);
    shown_ = labels;
  }
  // After a refill no row is active (-1), so a `current` of 0 or more is selected afresh and -1
  // needs nothing.
  if (combo_.get_active_row_number() != current) combo_.set_active(current);
  changed_.unblock();
}

NavigationRow::NavigationRow(const std::string& title, const std::optional<std::string>& subtitle,
                             std::function<void()> onTap, const std::string& iconName,
                             bool destructive)
    : onTap_(std::move(onTap)) {
  icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  icon_.get_style_context()->add_class("row-icon");
  if (destructive) {
    icon_.get_style_context()->add_class("destructive");
    titleLabel().get_style_context()->add_class("destructive");
  }
  line().pack_end(icon_, Gtk::PACK_SHRINK);
  icon_.show();
  // A row that leads somewhere is a button to the keyboard too.
  set_can_focus(true);
  add_events(Gdk::KEY_PRESS_MASK);
  get_style_context()->add_class("navigation-row");
  get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
  update(title, subtitle);
}

bool NavigationRow::on_key_press_event(GdkEventKey* event) {
  // Keys other than the activating ones keep the base class's handling.
  if (!isActivateKey(*event)) return TappableRow::on_key_press_event(event);
  guardCallback("row key", [&] { onTap(); });
  return true;
}

bool NavigationRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool drawn = TappableRow::on_draw(cr);
  // The ring is drawn after the row's content, so that it lies on top, and only while GTK shows
  // focus, as in keyboard use.
  if (has_visible_focus()) {
    get_style_context()->render_focus(cr, 0, 0, get_allocated_width(), get_allocated_height());
  }
  return drawn;
}

void NavigationRow::update(const std::string& title, const std::optional<std::string>& subtitle) {
  setTexts(title, subtitle);
}

void NavigationRow::onTap() {
  if (onTap_) onTap_();
}

}  // namespace vellisar
