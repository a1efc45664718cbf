/*
 * Builds and paints the GTK controls that prompt panels are put together from. Containers arrange
 * the widgets and labels they hold, while the on_draw overrides paint the shapes with Cairo,
 * mostly in AppTheme colours. Answer buttons and the bid stepper pass presses to a state object
 * rather than acting on them directly. In the stepper a new value goes on into a shared
 * Observable, whose listener brings it back to the label and the four buttons. That listener
 * captures the widget, so it has to be removed before the widget is gone.
 */
#include "table/prompt_widgets.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <system_error>

#include "app/app_theme.h"
#include "app/panels.h"
#include "app/rounded_rect.h"
#include "app/ui_scheduler.h"
#include "base/debug_log.h"
#include "base/guard.h"

namespace vellisar {

namespace {

// The selectors must match the add_class calls below. The @ colours are not defined here, so the
// theme has to supply them. BidStepperButton uses .stepper-button without adding this sheet
// itself; it relies on the BidStepper around it having done so.
const char* const kPromptCss =
    ".prompt-title { color: #2A1016; font-weight: bold; font-size: 16px; }\n"
    ".prompt-text { color: @cream; font-size: 15px; }\n"
    ".prompt-emphasis { color: @cream; font-weight: bold; font-size: 24px; }\n"
    ".prompt-action-label { color: @white; font-weight: bold; font-size: 15px; "
    "text-shadow: 0 1px 1px rgba(0,0,0,0.45); }\n"
    ".stepper-value { font-family: \"Aeromatics\"; color: @white; font-size: 34px; "
    "font-weight: 900; }\n"
    ".cost-heading { color: @gold; font-weight: bold; font-size: 12px; }\n"
    ".cost-text { color: @cream; font-size: 14px; }\n"
    ".chip-rank { font-weight: bold; font-size: 15px; color: #1A1A1A; }\n"
    ".chip-rank.red { color: #C62828; }\n"
    ".stepper-button { outline-offset: 2px; -gtk-outline-radius: 12px; }\n";

// The extra alpha multiplies the colour's own: a colour at 0.5 drawn with alpha 0.6 ends up at
// 0.3.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const ThemeColour& c, double alpha = 1) {
  cr->set_source_rgba(c.red(), c.green(), c.blue(), c.alpha() * alpha);
}

// The button asks for 38 + 3 = 41 pixels of height: the face, plus the room its shadow shows in
// and the face sinks into.
constexpr int kActionFace = 38;
constexpr double kActionShadow = 3;

}  // namespace

// Resolves the running program through /proc, so the result does not depend on the working
// directory. If the link cannot be read, exe is empty and the result is the relative path
// data/assets.
std::filesystem::path bundleAssetsDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return exe.parent_path() / "data" / "assets";
}

// Leaves 24 free on either side. A panel of 420 offered 400 gets 352, one offered 600 keeps its
// 420, and an offer below 48 gives 0 rather than a negative width.
double promptPanelWidth(double width, std::optional<double> offered) {
  if (!offered) return width;
  return std::max(0.0, std::min(width, *offered - 48));
}

// Nests a title strip above a padded content box holding the body and then the row of answers. A
// null body or an empty action list is simply left out. The strip's height is kept in a field
// because on_draw paints the band itself; strip_ only reserves the space and places the title.
PromptPanel::PromptPanel(const std::string& title, Gtk::Widget* body,
                         const std::vector<Gtk::Widget*>& actions, double width, bool shortScreen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      width_(width),
      stripHeight_(shortScreen ? 30 : 38),
      strip_(Gtk::ORIENTATION_HORIZONTAL),
      content_(Gtk::ORIENTATION_VERTICAL) {
  addThemeCss(kPromptCss);
  set_name("prompt-panel");
  set_app_paintable(true);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);

  title_.set_text(title);
  title_.set_line_wrap(true);
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  title_.set_max_width_chars(1);  // wraps at the panel's width, never widens it
  title_.set_hexpand(true);
  title_.get_style_context()->add_class("prompt-title");
  strip_.set_size_request(-1, stripHeight_);
  strip_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET, 10);
  pack_start(strip_, Gtk::PACK_SHRINK);

  const int pad = shortScreen ? 10 : 14;
  content_.set_margin_start(pad);
  content_.set_margin_end(pad);
  content_.set_margin_top(pad);
  content_.set_margin_bottom(pad);
  if (body) content_.pack_start(*body, Gtk::PACK_SHRINK);
  if (!actions.empty()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_homogeneous(true);
    // The gap separates the answers from the body; without a body the content box's own padding is
    // enough.
    row->set_margin_top(body ? (shortScreen ? 10 : 16) : 0);
    for (Gtk::Widget* action : actions) row->pack_start(*action, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  pack_start(content_, Gtk::PACK_SHRINK);
  show_all();
}

// Reports the wanted width as natural only, so a parent can still go down to the content's
// minimum. GTK needs natural to be no smaller than minimum, hence the max: a width of 420 with
// content needing 450 reports 450.
void PromptPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  natural = std::max(minimum, static_cast<int>(std::lround(width_)));
}

// Looks one level deep only; a frame nested further down is not found. The pointer is borrowed
// from the widget tree and lasts no longer than the frame does.
const PromptPanel* promptPanelFrame(const Gtk::Widget& panel) {
  if (const auto* frame = dynamic_cast<const PromptPanel*>(&panel)) return frame;
  const auto* box = dynamic_cast<const Gtk::Container*>(&panel);
  if (!box) return nullptr;
  for (const Gtk::Widget* child : box->get_children()) {
    if (const auto* frame = dynamic_cast<const PromptPanel*>(child)) return frame;
  }
  return nullptr;
}

// Replaces the container's own drawing entirely, so the children have to be drawn from here. The
// order is body, strip, gold line, children, border, each painted over the one before.
bool PromptPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("prompt panel draw", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    const double r = 16;
    auto body = Cairo::LinearGradient::create(0, 0, 0, h);
    const auto& [top, bottom] = theme.panelGradient;
    body->add_color_stop_rgb(0, top.red(), top.green(), top.blue());
    body->add_color_stop_rgb(1, bottom.red(), bottom.green(), bottom.blue());
    roundedRect(cr, 0, 0, w, h, r);
    cr->set_source(body);
    // Keeps the rounded path so that the clip below can use the same outline; the square-cornered
    // strip and the children are then cut to the card's corners.
    cr->fill_preserve();
    cr->save();
    cr->clip();
    // The strip: cream, a thin gold line under it.
    auto strip = Cairo::LinearGradient::create(0, 0, 0, stripHeight_);
    strip->add_color_stop_rgb(0, 0xFA / 255.0, 0xF6 / 255.0, 0xEC / 255.0);
    strip->add_color_stop_rgb(1, theme.cream.red() * 0.95, theme.cream.green() * 0.92,
                              theme.cream.blue() * 0.86);
    cr->rectangle(0, 0, w, stripHeight_);
    cr->set_source(strip);
    cr->fill();
    cr->rectangle(0, stripHeight_, w, 2);
    setSource(cr, theme.goldMid);
    cr->fill();
    // Returning true without calling the base class means nothing else draws the children; without
    // this loop the panel would be an empty card.
    for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
    cr->restore();
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    setSource(cr, theme.wineBorder);
    cr->set_line_width(1);
    cr->stroke();
  });
  return true;
}

// Loads the picture once, here. A Glib::Error from loading is logged and leaves picture_ null,
// which loaded() reports and on_draw checks, so the widget still takes up its square.
StatusIcon::StatusIcon(const std::string& name, double size, std::filesystem::path assetsDirectory)
    : name_(name), size_(size) {
  set_name("status-icon/" + name);
  const int side = static_cast<int>(std::lround(size));
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  const auto file = assetsDirectory / "images" / "status" / (name + ".png");
  try {
    picture_ = Gdk::Pixbuf::create_from_file(file.string());
  } catch (const Glib::Error& e) {
    debugLog("status icon " + name + " not loaded: " + std::string(e.what()));
  }
}

bool StatusIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("status icon draw", [&] {
    if (!picture_) return;
    const double w = picture_->get_width(), h = picture_->get_height();
    // The smaller ratio keeps the whole picture visible. For size 16 and a 64 x 32 picture the
    // ratios are 0.25 and 0.5, so it is drawn 16 x 8, and in a square of 16 it starts 4 down.
    const double fit = std::min(size_ / w, size_ / h);
    // Comes before the scale, so that the offset is measured in widget pixels and not in picture
    // pixels.
    cr->translate((get_allocated_width() - w * fit) / 2, (get_allocated_height() - h * fit) / 2);
    cr->scale(fit, fit);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    // The filter belongs to the source pattern, which the call above has just created; set any
    // earlier, it would be lost with the old source.
    cairo_pattern_set_filter(cr->get_source()->cobj(), CAIRO_FILTER_GOOD);
    cr->paint();
  });
  return true;
}

// Stores the action without wiring it up: the press state is only made in onStateMade, and until
// then the press handlers return early. A given scheduler must outlive the button, which keeps
// just the pointer.
PromptAction::PromptAction(const std::string& label, std::function<void()> action,
                           Scheduler* scheduler)
    : SinkingButton(kActionShadow, static_cast<int>(kActionFace + kActionShadow)),
      action_(std::move(action)),
      scheduler_(scheduler) {
  addThemeCss(kPromptCss);
  label_.set_text(label);
  label_.set_line_wrap(true);
  label_.set_lines(2);
  // Pango's line limit takes effect only with both wrapping and ellipsizing on, so these three
  // settings belong together; a longer label ends in an ellipsis on its second line.
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_max_width_chars(1);
  label_.set_margin_start(8);
  label_.set_margin_end(8);
  // Leaves the shadow's height free below the text, so that the label is centred on the face and
  // not on face and shadow together.
  label_.set_margin_bottom(static_cast<int>(kActionShadow));
  label_.get_style_context()->add_class("prompt-action-label");
  add(label_);
  label_.show();
  setAccessibleName(label);
}

// Creates the state that guards the action, preferring the scheduler given to the constructor over
// the one passed in. The state is handed updateLook so that it can refresh the button on its own,
// outside the press handlers.
void PromptAction::onStateMade(Scheduler& scheduler) {
  state_ = std::make_unique<PromptActionState>(scheduler_ ? *scheduler_ : scheduler, action_,
                                               [this] { updateLook(); });
}

// Changes the state before the look, since showsPressed answers from state_; onCancel keeps the
// same order.
void PromptAction::onPress() {
  if (!state_) return;
  state_->press();
  updateLook();
}

void PromptAction::onCancel() {
  if (!state_) return;
  state_->cancel();
  updateLook();
}

void PromptAction::onRelease() {
  if (!state_) return;
  // The answer may end the prompt and take this button with it: nothing after it.
  updateLook();
  state_->release();
}

bool PromptAction::showsPressed() const { return state_ && state_->pressed(); }

// Paints the shadow at a fixed offset and slides the face down over it. With depth 3 and sink 1.5,
// press is 0.5: the shadow's alpha falls to 0.175 and the gold is blended 0.09 towards black.
void PromptAction::drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                            double faceHeight, double sink) {
  const AppTheme& theme = AppTheme::of(*this);
  const double press = depth_ > 0 ? sink / depth_ : 0;
  const double r = 12;
  // Fully sunk, the face covers exactly the shadow's rectangle, so there is nothing left to paint.
  if (press < 1) {
    roundedRect(cr, 0, depth_, width, faceHeight, r);
    cr->set_source_rgba(0, 0, 0, 0.35 * (1 - press));
    cr->fill();
  }
  const ButtonFaceColours face = goldFaceColours(theme);
  auto shade = [press](const ThemeColour& c) { return blendTowardsBlack(c, 0.18 * press); };
  // The gradient starts at sink so that the shading travels with the face instead of sliding
  // across it.
  auto gradient = Cairo::LinearGradient::create(0, sink, 0, sink + faceHeight);
  for (auto [offset, c] :
       {std::pair{0.0, shade(face.top)}, {0.55, shade(face.middle)}, {1.0, shade(face.bottom)}})
    gradient->add_color_stop_rgb(offset, c.red(), c.green(), c.blue());
  roundedRect(cr, 0, sink, width, faceHeight, r);
  cr->set_source(gradient);
  cr->fill_preserve();
  setSource(cr, theme.goldShade, 0.6);
  cr->set_line_width(1);
  cr->stroke();
}

// Combines two gestures on one press. The tap gesture tracks pressed_ and fires onTap_ on release;
// the long press, made only when onHoldStart_ is given, sets held_, which turns the release into
// the end of a hold.
BidStepperButton::BidStepperButton(const std::string& label, int side, std::function<void()> onTap,
                                   std::function<void()> onHoldStart,
                                   std::function<void()> onHoldEnd)
    : label_(label),
      side_(side),
      onTap_(std::move(onTap)),
      onHoldStart_(std::move(onHoldStart)),
      onHoldEnd_(std::move(onHoldEnd)) {
  set_name("stepper/" + label);
  set_visible_window(false);
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
             Gdk::KEY_PRESS_MASK);
  set_can_focus(true);
  get_style_context()->add_class("stepper-button");
  get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
  get_accessible()->set_name(label);

  tap_ = Gtk::GestureMultiPress::create(*this);
  tap_->set_button(GDK_BUTTON_PRIMARY);
  tap_->signal_pressed().connect([this](int, double, double) {
    guardCallback("stepper press", [&] {
      // A press on a disabled button leaves pressed_ false, so its release cannot count as a tap
      // either.
      pressed_ = enabled_;
      queue_draw();
    });
  });
  tap_->signal_released().connect([this](int, double x, double y) {
    guardCallback("stepper release", [&] {
      const bool wasPressed = pressed_;
      pressed_ = false;
      queue_draw();
      // A hold already stepped; its end is not also a tap.
      if (held_) {
        // Cleared before the callback. Both the tap gesture and the long press can report the end
        // of one hold, and whichever comes second finds held_ false, so onHoldEnd_ runs once.
        held_ = false;
        if (onHoldEnd_) onHoldEnd_();
        return;
      }
      // Sliding off the button before letting go abandons the tap; the coordinates are relative to
      // the widget.
      const bool inside =
          x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height();
      if (wasPressed && enabled_ && inside && onTap_) onTap_();
    });
  });
  // Ends a press without a tap. Clearing pressed_ matters when the long press ends first: the
  // release that follows then finds no press and does not add a step.
  auto stop = [this] {
    guardCallback("stepper stop", [&] {
      pressed_ = false;
      queue_draw();
      if (held_) {
        held_ = false;
        if (onHoldEnd_) onHoldEnd_();
      }
    });
  };
  tap_->signal_cancel().connect([stop](GdkEventSequence*) { stop(); });
  if (onHoldStart_) {
    hold_ = Gtk::GestureLongPress::create(*this);
    hold_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    hold_->signal_pressed().connect([this](double, double) {
      guardCallback("stepper hold", [&] {
        if (!enabled_ || held_) return;
        held_ = true;
        onHoldStart_();
      });
    });
    // The long press ends with the press; a press that never became a hold is the tap
    // gesture's to finish.
    hold_->signal_end().connect([this, stop](GdkEventSequence*) {
      if (held_) stop();
    });
  }
}

// Forgets a press in progress when disabling, but leaves held_ alone: ending a hold, with its
// onHoldEnd_, stays with the gesture handlers.
void BidStepperButton::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) pressed_ = false;
  set_opacity(enabled ? 1.0 : 0.3);
  set_sensitive(enabled);
  queue_draw();
}

// Activation keys are consumed even while the button is disabled; other keys go on to the base
// class, so that focus movement keeps working.
bool BidStepperButton::on_key_press_event(GdkEventKey* event) {
  if (!isActivateKey(*event)) return Gtk::EventBox::on_key_press_event(event);
  guardCallback("stepper key", [&] {
    if (enabled_ && onTap_) onTap_();
  });
  return true;
}

void BidStepperButton::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  allowFocusRing(*this, allocation, 4);
}

// Draws the largest centred square that fits, up to side_, which is how the buttons shrink in a
// narrow stepper. With side 38 in a space of 30 x 38, the square is 30, starts 4 down, and its
// sign is 15 pixels high.
bool BidStepperButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("stepper button draw", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    const double s = std::min<double>({w, h, static_cast<double>(side_)});
    const double x = (w - s) / 2, y = (h - s) / 2;
    auto gradient = Cairo::LinearGradient::create(0, y, 0, y + s);
    const ThemeColour top = pressed_ ? theme.goldDeep : theme.gold;
    const ThemeColour bottom = pressed_ ? theme.goldShade : theme.goldDeep;
    gradient->add_color_stop_rgb(0, top.red(), top.green(), top.blue());
    gradient->add_color_stop_rgb(1, bottom.red(), bottom.green(), bottom.blue());
    roundedRect(cr, x, y, s, s, s * 0.28);
    cr->set_source(gradient);
    cr->fill();

    auto layout = create_pango_layout(label_);
    Pango::FontDescription font(std::string(theme.displayFont));
    font.set_weight(Pango::WEIGHT_HEAVY);
    // Absolute sizes are given in Pango units, so the pixel size is multiplied by PANGO_SCALE.
    font.set_absolute_size(s / 2 * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setSource(cr, theme.white);
    cr->move_to(x + (s - tw) / 2.0, y + (s - th) / 2.0);
    layout->show_in_cairo_context(cr);
    if (has_visible_focus()) get_style_context()->render_focus(cr, x, y, s, s);
  });
  return true;
}

// The buttons talk only to state_, which passes values to observed_ through its callback; the
// listener then shows the result. Changes made to the value from elsewhere take the same way back.
// The caller must keep the Observable alive longer than the stepper, whose destructor still uses
// it.
BidStepper::BidStepper(Scheduler& scheduler, Points minimum, Points maximum,
                       Observable<Points>& value)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      observed_(value),
      state_(scheduler, minimum, maximum, value.value(), [this](Points v) { observed_.set(v); }),
      first_("«", 30, [this] { state_.toMinimum(); }),
      down_(
          "–", 38, [this] { state_.stepBy(-1); }, [this] { state_.holdStart(-1); },
          [this] { state_.holdEnd(); }),
      up_(
          "+", 38, [this] { state_.stepBy(+1); }, [this] { state_.holdStart(+1); },
          [this] { state_.holdEnd(); }),
      last_("»", 30, [this] { state_.toMaximum(); }) {
  addThemeCss(kPromptCss);
  set_name("bid-stepper");
  set_halign(Gtk::ALIGN_CENTER);
  value_.set_name("stepper/value");
  // A fixed minimum width keeps the + and – buttons from shifting when the number gains or loses a
  // digit.
  value_.set_size_request(84, -1);
  value_.get_style_context()->add_class("stepper-value");
  pack_start(first_, Gtk::PACK_SHRINK);
  down_.set_margin_start(4);
  up_.set_margin_end(4);
  pack_start(down_, Gtk::PACK_SHRINK);
  pack_start(value_, Gtk::PACK_SHRINK);
  pack_start(up_, Gtk::PACK_SHRINK);
  pack_start(last_, Gtk::PACK_SHRINK);
  listener_ = observed_.addListener([this] {
    state_.show(observed_.value());
    refresh();
  });
  // The listener reports later changes, so the starting value and the buttons' first state are set
  // here.
  refresh();
  show_all();
}

// The listener captures this; left registered, it would be called on a destroyed stepper at the
// next change.
BidStepper::~BidStepper() { observed_.removeListener(listener_); }

// Claims half the natural width as the minimum, so a narrow panel may give the row less than its
// children ask for; on_size_allocate then squeezes them.
void BidStepper::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  minimum = natural / 2;
}

// Lets the box lay itself out first and redoes the children only when the row is too narrow. The
// natural <= 0 test also keeps the division below from dividing by zero.
void BidStepper::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  int minimum = 0, natural = 0;
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  if (allocation.get_width() >= natural || natural <= 0) return;
  // Every part and gap narrower by the same factor; the buttons draw at the side they get.
  const double factor = static_cast<double>(allocation.get_width()) / natural;
  double x = allocation.get_x();
  for (Gtk::Widget* child : get_children()) {
    int childMin = 0, childNat = 0;
    child->get_preferred_width(childMin, childNat);
    // Widths are rounded down while x advances by the exact share, so rounding errors do not add
    // up along the row. At factor 0.75 a first child of 30 gets 22, and the next one starts at
    // 22.5, rounded to 23.
    const int w = static_cast<int>(std::floor(childNat * factor));
    Gtk::Allocation part(static_cast<int>(std::lround(x)), allocation.get_y(), w,
                         allocation.get_height());
    child->size_allocate(part);
    x += childNat * factor;
  }
}

// Works in three passes whose order matters: enable what is now allowed, move the focus, then
// disable the rest. A focus target must already be sensitive, and the old one must not be switched
// off before the focus has left it.
void BidStepper::refresh() {
  value_.set_text(std::to_string(state_.current()));
  const std::array<BidStepperButton*, 4> buttons{&first_, &down_, &up_, &last_};
  const std::array<bool, 4> enabled{state_.canGoDown(), state_.canGoDown(), state_.canGoUp(),
                                    state_.canGoUp()};
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (enabled[i]) buttons[i]->setEnabled(true);
  }
  // GTK drops the focus of a control made insensitive: a focused button about to go hands it to
  // the nearest one that stays.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (enabled[i] || !buttons[i]->is_focus()) continue;
    std::optional<size_t> nearest;
    for (size_t j = 0; j < buttons.size(); ++j) {
      const auto distance = [i](size_t k) { return k > i ? k - i : i - k; };
      // Reaching the maximum with » focused leaves indexes 0 and 1 enabled at distances 3 and 2,
      // so – takes the focus. When the bounds leave no button enabled, nearest stays empty and the
      // focus is not moved.
      if (enabled[j] && (!nearest || distance(j) < distance(*nearest))) nearest = j;
    }
    if (nearest) buttons[*nearest]->grab_focus();
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (!enabled[i]) buttons[i]->setEnabled(false);
  }
}

// The suit's name from kSuitNames doubles as the picture's file name, so images/status needs a PNG
// under each of those names.
CardChip::CardChip(const CardChipText& chip, const std::filesystem::path& assetsDirectory)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2),
      suit_(std::string(kSuitNames.nameOf(chip.suit)), 16, assetsDirectory) {
  addThemeCss(kPromptCss);
  set_name("card-chip");
  set_app_paintable(true);
  rank_.set_text(chip.label);
  rank_.get_style_context()->add_class("chip-rank");
  if (chip.red) rank_.get_style_context()->add_class("red");
  set_margin_start(0);
  pack_start(rank_, Gtk::PACK_SHRINK, 0);
  pack_start(suit_, Gtk::PACK_SHRINK, 0);
  rank_.set_margin_start(7);
  suit_.set_margin_end(6);
  rank_.set_margin_top(3);
  rank_.set_margin_bottom(3);
  show_all();
}

bool CardChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("card chip draw", [&] {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The shadow lies one pixel lower than the tile and has the same size, so only its bottom edge
    // shows; the tile stops at h - 1 to leave room for it.
    roundedRect(cr, 0, 1, w, h - 1, 6);
    cr->set_source_rgba(0, 0, 0, 0.3);
    cr->fill();
    roundedRect(cr, 0, 0, w, h - 1, 6);
    cr->set_source_rgb(0xFB / 255.0, 0xF8 / 255.0, 0xF0 / 255.0);
    cr->fill();
  });
  // The base class draws rank and suit, so it must run after the tile is painted or the tile would
  // cover them.
  return Gtk::Box::on_draw(cr);
}

CostBox::CostBox(const CostBoxText& text) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
  addThemeCss(kPromptCss);
  set_name("cost-box");
  set_app_paintable(true);
  heading_.set_text(upperCase(text.heading));
  heading_.set_xalign(0);
  heading_.set_line_wrap(true);
  // Together with wrapping, this keeps long text from widening the box: the labels ask for little
  // and break at whatever width they get.
  heading_.set_max_width_chars(1);
  heading_.get_style_context()->add_class("cost-heading");
  text_.set_text(text.text);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(1);
  text_.get_style_context()->add_class("cost-text");
  set_margin_start(0);
  for (Gtk::Label* label : {&heading_, &text_}) {
    label->set_margin_start(12);
    label->set_margin_end(12);
    pack_start(*label, Gtk::PACK_SHRINK);
  }
  heading_.set_margin_top(10);
  text_.set_margin_bottom(10);
  show_all();
}

bool CostBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("cost box draw", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    roundedRect(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 10);
    cr->set_source_rgba(0, 0, 0, 0.28);
    cr->fill_preserve();
    setSource(cr, theme.gold, 0.25);
    cr->set_line_width(1);
    cr->stroke();
  });
  // Draws the two labels on top of the box just painted.
  return Gtk::Box::on_draw(cr);
}

// Starts running at once, with the listener attached first so that each reported step asks for a
// redraw.
CountdownBar::CountdownBar(Scheduler& scheduler, Millis duration) : running_(scheduler, duration) {
  set_name("countdown-bar");
  set_size_request(-1, 5);
  running_.addListener([this] { queue_draw(); });
  running_.forward();
}

bool CountdownBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("countdown draw", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    roundedRect(cr, 0, 0, w, h, h / 2);
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->fill();
    // At value 0.25 the fraction is 0.75, so a bar 200 wide has 150 in gold. The clamp keeps the
    // fill within the track, and at zero only the track is drawn.
    const double filled = w * std::clamp(fraction(), 0.0, 1.0);
    if (filled <= 0) return;
    roundedRect(cr, 0, 0, filled, h, h / 2);
    setSource(cr, theme.gold);
    cr->fill();
  });
  return true;
}

}  // namespace vellisar
