/*
 * Draws and drives the app's raised buttons, whose face sinks onto a base when pressed.
 * SinkingButton turns pointer and key input into onPress, followed by onRelease or onCancel, and
 * its subclasses decide what those do and how the face is painted. Their showsPressed() tells
 * updateLook() which way to animate, and each tick redraws the face and its contents at the new
 * depth. The animation and the tap guards exist only after the first realize, so earlier presses
 * on a guarded button do nothing. The free helpers give other widgets the same activation keys and
 * focus ring.
 */
#include "app/buttons.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "app/rounded_rect.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"

namespace vellisar {

namespace {

constexpr int kFaceRadius = 14;
constexpr int kButtonHeight = 62;
constexpr double kGoldDepth = 6;

// The 17-pixel outline radius is the face's 14-pixel corner plus the theme's 3-pixel outline
// offset, which keeps the ring parallel to the corner.
const char* const kButtonCss =
    ".sinking-button-label { color: @white; font-family: \"Aeromatics\"; font-size: 20px; "
    "text-shadow: 0 1px 2px @shadow; }\n"
    ".sinking-button { -gtk-outline-radius: 17px; }\n"
    ".round-icon-button { -gtk-outline-radius: 30px; }\n";

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const ThemeColour& c) {
  cr->set_source_rgba(c.red(), c.green(), c.blue(), c.alpha());
}

// Base `depth` below the face, then the face with its gradient at `sink`.
void drawRaisedRect(const Cairo::RefPtr<Cairo::Context>& cr, const ButtonFaceColours& colours,
                    double width, double faceHeight, double depth, double sink) {
  // The base stays put while the face moves over it. At a sink of 0 the lowest `depth` pixels of
  // the base show; at a sink of `depth` the face covers it completely.
  roundedRect(cr, 0, depth, width, faceHeight, kFaceRadius);
  setSource(cr, colours.base);
  cr->fill();
  // The gradient starts at the sink too, so the shading travels with the face.
  auto gradient = Cairo::LinearGradient::create(0, sink, 0, sink + faceHeight);
  for (auto [offset, c] :
       {std::pair{0.0, colours.top}, {0.5, colours.middle}, {1.0, colours.bottom}})
    gradient->add_color_stop_rgba(offset, c.red(), c.green(), c.blue(), c.alpha());
  roundedRect(cr, 0, sink, width, faceHeight, kFaceRadius);
  cr->set_source(gradient);
  cr->fill();
}

void setUpLabel(Gtk::Label& label, const std::string& text, double depth) {
  label.set_text(text);
  label.set_single_line_mode(true);
  label.set_ellipsize(Pango::ELLIPSIZE_END);
  label.set_margin_start(24);
  label.set_margin_end(24);
  // Centred on the face, which leaves the base's `depth` below it.
  label.set_margin_bottom(static_cast<int>(depth));
  label.get_style_context()->add_class("sinking-button-label");
}

}  // namespace

// Widens the area GTK lets the widget draw in, without changing its layout. With a room of 5, an
// allocation at x 10 and 100 wide gets a clip at x 5 and 110 wide.
void allowFocusRing(Gtk::Widget& widget, const Gtk::Allocation& allocation, int room) {
  Gtk::Allocation clip = allocation;
  clip.set_x(clip.get_x() - room);
  clip.set_y(clip.get_y() - room);
  clip.set_width(clip.get_width() + 2 * room);
  clip.set_height(clip.get_height() + 2 * room);
  widget.set_clip(clip);
}

// Puts an empty border around the control, so the ring drawn outside it still lies within the box.
// The box is managed: the caller must add it to a container, which then owns it.
Gtk::Widget& withFocusRingRoom(Gtk::Widget& control) {
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_border_width(kFocusRingRoom);
  box->pack_start(control, Gtk::PACK_SHRINK);
  box->show();
  return *box;
}

bool isActivateKey(const GdkEventKey& event) {
  switch (event.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      // Shift, Ctrl or Alt with the key leaves it to other handlers. Caps Lock and Num Lock are
      // not in the mask, so they do not block it.
      return (event.state & gtk_accelerator_get_default_mod_mask()) == 0;
    default:
      return false;
  }
}

// Gives a plain event box a push button's keyboard behaviour and accessible role. The key handler
// keeps the `what` pointer itself, so the text must live as long as the box, as a string literal
// does.
void pressableByKeys(Gtk::EventBox& box, const char* what, std::function<void()> onActivate) {
  box.set_can_focus(true);
  box.add_events(Gdk::KEY_PRESS_MASK);
  box.get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
  // Connected to run after the default handler, so the ring is painted over the box's contents.
  box.signal_draw().connect(
      [&box](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (box.has_visible_focus()) {
          box.get_style_context()->render_focus(cr, 0, 0, box.get_allocated_width(),
                                                box.get_allocated_height());
        }
        return false;
      },
      true);
  box.signal_key_press_event().connect(
      [what, onActivate = std::move(onActivate)](GdkEventKey* event) {
        if (!isActivateKey(*event)) return false;
        guardCallback(what, onActivate);
        return true;
      });
}

// Scales the colour channels and keeps alpha. The amount must lie in 0..1, from unchanged to
// black, for the results to fit a byte; 239 at 0.2 gives 191.
ThemeColour blendTowardsBlack(const ThemeColour& colour, double amount) {
  auto blend = [amount](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(v * (1 - amount)));
  };
  return {blend(colour.r), blend(colour.g), blend(colour.b), colour.a};
}

ButtonFaceColours goldFaceColours(const AppTheme& theme) {
  return {theme.gold, theme.goldMid, theme.goldDeep, theme.goldShade};
}

// All four tones come from the theme's red: its red channel of 239 becomes 191 in the middle, 143
// at the bottom and 91 in the base.
ButtonFaceColours destructiveFaceColours(const AppTheme& theme) {
  return {theme.red, blendTowardsBlack(theme.red, 0.2), blendTowardsBlack(theme.red, 0.4),
          blendTowardsBlack(theme.red, 0.62)};
}

SinkingButton::SinkingButton(double depth, int height) : depth_(depth) {
  addThemeCss(kButtonCss);
  get_style_context()->add_class("sinking-button");
  // With no visible window of its own, the button lets the parent's background show around the
  // rounded corners, and the focus ring can extend past its edges.
  set_visible_window(false);
  set_can_focus(true);
  set_size_request(-1, height);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
             Gdk::KEY_PRESS_MASK);
  get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);

  gesture_ = Gtk::GestureMultiPress::create(*this);
  gesture_->set_button(GDK_BUTTON_PRIMARY);
  gesture_->signal_pressed().connect([this](int, double x, double y) {
    guardCallback("button press", [&] {
      // held_ marks a press that has not ended. Every handler that ends one clears it first, so a
      // press gets either onRelease or onCancel, and only once even if the gesture reports both a
      // stop and a cancel.
      held_ = true;
      pressedAt_ = {x, y};
      onPress();
    });
  });
  gesture_->signal_released().connect([this](int, double x, double y) {
    guardCallback("button release", [&] {
      if (!held_) return;
      held_ = false;
      // Letting go outside the button is the user's way to back out of a click.
      const bool inside =
          x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height();
      inside ? onRelease() : onCancel();
    });
  });
  // Moving too far or losing the grab ends the press without a release.
  auto cancel = [this] {
    guardCallback("button cancel", [&] {
      if (!held_) return;
      held_ = false;
      onCancel();
    });
  };
  // The gesture also stops when its double-click time runs out, while the button is still
  // held: a slow click is a click, only a move past the double-click distance ends it.
  gesture_->signal_stopped().connect([this, cancel] {
    double x = 0;
    double y = 0;
    if (held_ && gesture_->get_point(gesture_->get_current_sequence(), x, y)) {
      int distance = 5;
      if (auto settings = get_settings()) {
        distance = settings->property_gtk_double_click_distance().get_value();
      }
      // A move of exactly the limit still counts as a click: 3 across and 4 down is 5 away, which
      // the fallback limit of 5 allows. If the gesture has no point to give, the press is
      // cancelled.
      if (std::hypot(x - pressedAt_.first, y - pressedAt_.second) <= distance) return;
    }
    cancel();
  });
  gesture_->signal_cancel().connect([cancel](GdkEventSequence*) { cancel(); });
}

SinkingButton::~SinkingButton() = default;

// How many pixels the face is down: a controller value of 0.5 puts a 6-pixel button down by 3.
// Before the first realize there is no controller and the face is up.
double SinkingButton::sink() const { return sinking_ ? sinking_->value() * depth_ : 0.0; }

void SinkingButton::setAccessibleName(const std::string& name) { get_accessible()->set_name(name); }

void SinkingButton::on_realize() {
  Gtk::EventBox::on_realize();
  // A widget can be unrealized and realized again; the controller and the subclass's guard from
  // the first time are kept.
  if (scheduler_ != nullptr) return;
  scheduler_ = &schedulerOf(*this);
  sinking_ = std::make_unique<AnimationController>(*scheduler_, sinkTime);
  sinking_->addListener([this] { queue_draw(); });
  onStateMade(*scheduler_);
}

// Can be called after any change of state, since it starts an animation only when the face is not
// already heading the right way. The redraw at the end covers changes that start none.
void SinkingButton::updateLook() {
  if (sinking_) {
    // By where the face is heading, not where it is: a release in the instant of its press (a
    // key, a quick click) finds the face still up but on its way down.
    using Status = AnimationController::Status;
    const Status status = sinking_->status();
    if (showsPressed()) {
      if (status != Status::forward && status != Status::completed) sinking_->forward();
    } else if (status != Status::reverse && status != Status::dismissed) {
      sinking_->reverse();
    }
  }
  queue_draw();
}

bool SinkingButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("button draw", [&] {
    const double width = get_allocated_width();
    // The lowest depth_ pixels are kept for the base, so a button 62 high with a depth of 6 has a
    // face 56 high.
    const double faceHeight = get_allocated_height() - depth_;
    const double s = sink();
    // drawFace may leave the context moved and scaled, as the round button's does, so its changes
    // are undone before the contents are drawn.
    cr->save();
    drawFace(cr, width, faceHeight, s);
    cr->restore();
    cr->save();
    // The contents shift by the same amount as the face, so the label sinks with it. The focus
    // ring below is drawn unshifted, around the whole button.
    cr->translate(0, s);
    Gtk::EventBox::on_draw(cr);
    cr->restore();
    if (has_visible_focus()) {
      get_style_context()->render_focus(cr, 0, 0, width, get_allocated_height());
    }
  });
  return true;
}

void SinkingButton::on_size_allocate(Gtk::Allocation& allocation) {
  // The base class handles the allocation first; the wider clip is then set from the same
  // rectangle, and again on each new allocation.
  Gtk::EventBox::on_size_allocate(allocation);
  allowFocusRing(*this, allocation);
}

bool SinkingButton::on_key_press_event(GdkEventKey* event) {
  if (!isActivateKey(*event)) return Gtk::EventBox::on_key_press_event(event);
  // A key does a whole click on its press, without waiting for the key's release.
  guardCallback("button key", [&] {
    onPress();
    onRelease();
  });
  return true;
}

// A button for an action that takes time. BusyAction allows one run at a time and calls
// busyChanged() at its start and end; a failure goes to the uncaught error report.
MenuListButton::MenuListButton(const std::string& label, std::function<Task<void>()> action)
    : SinkingButton(kGoldDepth, kButtonHeight),
      action_(
          std::move(action), [this] { busyChanged(); },
          [](std::exception_ptr e) { reportUncaughtError(e, "menu button action"); }) {
  setUpLabel(label_, label, depth_);
  label_.set_halign(Gtk::ALIGN_CENTER);
  add(label_);
  label_.show();
  setAccessibleName(label);
}

// The accessible name is set along with the text, so screen readers follow a change of label.
void MenuListButton::setLabel(const std::string& label) {
  if (label_.get_text() == label) return;
  label_.set_text(label);
  setAccessibleName(label);
}

// The guard needs the scheduler, which is first known here. It gets updateLook as its callback, so
// a change it reports later still reaches the face.
void MenuListButton::onStateMade(Scheduler& scheduler) {
  guard_ = std::make_unique<TapDebounce>(scheduler, [this] { updateLook(); });
}

void MenuListButton::onPress() {
  if (busy() || !guard_) return;
  guard_->press();
  updateLook();
}

void MenuListButton::onCancel() {
  if (busy() || !guard_) return;
  guard_->cancel();
  updateLook();
}

void MenuListButton::onRelease() {
  if (busy() || !guard_) return;
  // run() marks the button busy before the action starts, so if the action is still waiting when
  // updateLook() follows, showsPressed() is false and the face comes up.
  if (guard_->release()) action_.run();
  updateLook();
}

bool MenuListButton::showsPressed() const { return guard_ && guard_->pressed() && !busy(); }

void MenuListButton::busyChanged() {
  // The dimming lasts as long as the run, including one that fails.
  set_opacity(busy() ? 0.45 : 1.0);
  updateLook();
}

void MenuListButton::drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double faceHeight, double sink) {
  drawRaisedRect(cr, goldFaceColours(AppTheme::of(*this)), width, faceHeight, depth_, sink);
}

// A button for an immediate handler: it has the tap guard of the menu button but no busy state, so
// it accepts a new press as soon as the handler returns.
PrimaryButton::PrimaryButton(const std::string& label, std::function<void()> onPress,
                             bool destructive)
    : SinkingButton(kGoldDepth, kButtonHeight),
      onPress_(std::move(onPress)),
      destructive_(destructive) {
  setUpLabel(label_, label, depth_);
  label_.set_halign(Gtk::ALIGN_CENTER);
  add(label_);
  label_.show();
  setAccessibleName(label);
}

void PrimaryButton::setLabel(const std::string& label) {
  if (label_.get_text() == label) return;
  label_.set_text(label);
  setAccessibleName(label);
}

void PrimaryButton::onStateMade(Scheduler& scheduler) {
  guard_ = std::make_unique<TapDebounce>(scheduler, [this] { updateLook(); });
}

void PrimaryButton::onPress() {
  if (!guard_) return;
  guard_->press();
  updateLook();
}

void PrimaryButton::onCancel() {
  if (!guard_) return;
  guard_->cancel();
  updateLook();
}

void PrimaryButton::onRelease() {
  if (!guard_) return;
  const bool tapped = guard_->release();
  updateLook();
  // The handler comes last, after the look is updated, because it may close the page that holds
  // this button; no member is used once it returns.
  if (tapped && onPress_) onPress_();
}

bool PrimaryButton::showsPressed() const { return guard_ && guard_->pressed(); }

void PrimaryButton::drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                             double faceHeight, double sink) {
  const AppTheme& theme = AppTheme::of(*this);
  drawRaisedRect(cr, destructive_ ? destructiveFaceColours(theme) : goldFaceColours(theme), width,
                 faceHeight, depth_, sink);
}

RoundIconButton::RoundIconButton(const std::string& iconName, const ThemeColour& iconColour,
                                 const std::string& tooltip, std::function<void()> onPress)
    : SinkingButton(4, 56),
      iconName_(iconName),
      iconColour_(iconColour),
      onPress_(std::move(onPress)) {
  // Replaces the size set by the base constructor. Less the depth of 4, the height of 56 leaves 52
  // for the face, which matches the width and makes a full circle.
  set_size_request(52, 56);
  get_style_context()->add_class("round-icon-button");
  // Centring keeps a parent from stretching the button, whose click area is its whole allocation
  // and not just the circle.
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_tooltip_text(tooltip);
  setAccessibleName(tooltip);
}

void RoundIconButton::onPress() {
  pressed_ = true;
  updateLook();
}

void RoundIconButton::onCancel() {
  pressed_ = false;
  updateLook();
}

// There is no tap guard here, so each release inside the button calls the handler. As in
// PrimaryButton, the handler runs last.
void RoundIconButton::onRelease() {
  pressed_ = false;
  updateLook();
  if (onPress_) onPress_();
}

void RoundIconButton::drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                               double faceHeight, double sink) {
  const ButtonFaceColours grey{
      {0xEE, 0xEC, 0xE8}, {0xDD, 0xDA, 0xD4}, {0xC9, 0xC5, 0xBE}, {0x86, 0x80, 0x78}};
  // The circle takes the smaller side and is centred across the width, so an uneven allocation
  // does not turn it into an oval.
  const double d = std::min(width, faceHeight);
  const double x = (width - d) / 2;
  cr->arc(x + d / 2, depth_ + d / 2, d / 2, 0, 2 * M_PI);
  setSource(cr, grey.base);
  cr->fill();
  auto gradient = Cairo::LinearGradient::create(0, sink, 0, sink + d);
  gradient->add_color_stop_rgb(0, grey.top.red(), grey.top.green(), grey.top.blue());
  gradient->add_color_stop_rgb(1, grey.bottom.red(), grey.bottom.green(), grey.bottom.blue());
  cr->arc(x + d / 2, sink + d / 2, d / 2, 0, 2 * M_PI);
  cr->set_source(gradient);
  cr->fill();

  const int scale = get_scale_factor();
  auto theme = Gtk::IconTheme::get_default();
  // The icon is loaded in device pixels and scaled back below, which keeps it sharp: at scale 2 it
  // is 52 pixels, drawn at half size to cover 26.
  Gtk::IconInfo info = theme->lookup_icon(iconName_, 26 * scale, Gtk::ICON_LOOKUP_FORCE_SIZE);
  // An icon missing from the theme leaves a plain face that still works.
  if (!info) return;
  Gdk::RGBA colour;
  colour.set_rgba(iconColour_.red(), iconColour_.green(), iconColour_.blue(), iconColour_.alpha());
  bool symbolic = false;
  // A symbolic icon is recoloured with iconColour_ in all its roles; an ordinary one keeps its own
  // colours.
  auto pixbuf = info.load_symbolic(colour, colour, colour, colour, symbolic);
  if (!pixbuf) return;
  // 13 is half the icon's 26 pixels, which centres it on the face, and the sink moves it along.
  // This must come before the scaling, while units are still logical pixels.
  cr->translate(x + d / 2 - 13, sink + d / 2 - 13);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
  cr->paint();
}

}  // namespace vellisar
