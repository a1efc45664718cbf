#pragma once
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_theme.h"
#include "app/busy_action.h"
#include "app/tap_debounce.h"
#include "base/task.h"
#include "toolkit/animation_controller.h"

namespace vellisar {

// `colour` blended towards black by `amount` (0 keeps it, 1 is black).
ThemeColour blendTowardsBlack(const ThemeColour& colour, double amount);

// How far a control's focus ring reaches beyond it.
constexpr int kFocusRingRoom = 5;

// Lets `widget` draw `room` beyond `allocation` (its new one), where its focus ring goes. Call
// from on_size_allocate after the base class.
void allowFocusRing(Gtk::Widget& widget, const Gtk::Allocation& allocation,
                    int room = kFocusRingRoom);

// A Gtk::Overlay draws each of its overlay children in a window of that child's size, which cuts
// a ring drawn beyond the control: put the returned box, which holds `control` with room for its
// ring all round, in the overlay instead (and align and place the box).
Gtk::Widget& withFocusRingRoom(Gtk::Widget& control);

// Return, Enter and Space: what presses a focused button.
bool isActivateKey(const GdkEventKey& event);

// Makes `box` a push button to the keyboard and to assistive tools: a Tab stop that draws the
// theme's focus ring over its edge and whose Return or Space calls `onActivate` (guarded, named
// `what` in the log).
void pressableByKeys(Gtk::EventBox& box, const char* what, std::function<void()> onActivate);

// The colours of a raised button: the face's gradient from top to bottom over a darker base.
struct ButtonFaceColours {
  ThemeColour top;
  ThemeColour middle;
  ThemeColour bottom;
  ThemeColour base;
};
ButtonFaceColours goldFaceColours(const AppTheme& theme);
ButtonFaceColours destructiveFaceColours(const AppTheme& theme);

// A push button drawn as a raised face over a darker base; the face sinks by `depth` while the
// button shows pressed (60 ms). Presses come from a multi-press gesture, and a release outside
// the button is a cancel; Enter or Space on the focused button is a press and a release. The
// focused button shows the theme's focus ring around it.
// Its state (timers, animation) is made when it first goes on screen.
class SinkingButton : public Gtk::EventBox {
 public:
  static constexpr Millis sinkTime{60};

  SinkingButton(double depth, int height);
  ~SinkingButton() override;

  // How far the face has sunk now, 0 to depth.
  double sink() const;

 protected:
  virtual void onPress() = 0;
  virtual void onCancel() = 0;
  virtual void onRelease() = 0;
  virtual bool showsPressed() const = 0;
  virtual void onStateMade(Scheduler&) {}
  // The face's outline in the widget; the base is the same shape `depth` lower.
  virtual void drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width, double faceHeight,
                        double sink) = 0;

  // The pressed look follows showsPressed(); call after any change of it.
  void updateLook();
  void setAccessibleName(const std::string& name);
  Scheduler* scheduler() { return scheduler_; }

  void on_realize() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;

  double depth_;

 private:
  Glib::RefPtr<Gtk::GestureMultiPress> gesture_;
  std::unique_ptr<AnimationController> sinking_;
  Scheduler* scheduler_ = nullptr;
  bool held_ = false;
  std::pair<double, double> pressedAt_;
};

// A large menu entry: gold, its label on one line. Its asynchronous action runs one at a time;
// while it runs the button is at 45 % opacity and ignores taps, and a failure goes to the
// error guard.
class MenuListButton : public SinkingButton {
 public:
  MenuListButton(const std::string& label, std::function<Task<void>()> action);

  void setLabel(const std::string& label);
  bool busy() const { return action_.busy(); }
  bool tapEnabled() const { return guard_ && guard_->tapEnabled(); }
  Gtk::Label& label() { return label_; }

 protected:
  void onPress() override;
  void onCancel() override;
  void onRelease() override;
  bool showsPressed() const override;
  void onStateMade(Scheduler& scheduler) override;
  void drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width, double faceHeight,
                double sink) override;

 private:
  void busyChanged();

  Gtk::Label label_;
  BusyAction action_;
  std::unique_ptr<TapDebounce> guard_;
};

// A wide action button, gold or (destructive) red, its label centred.
class PrimaryButton : public SinkingButton {
 public:
  PrimaryButton(const std::string& label, std::function<void()> onPress, bool destructive = false);

  void setLabel(const std::string& label);
  void setOnPress(std::function<void()> onPress) { onPress_ = std::move(onPress); }
  bool destructive() const { return destructive_; }
  bool tapEnabled() const { return guard_ && guard_->tapEnabled(); }
  Gtk::Label& label() { return label_; }

 protected:
  void onPress() override;
  void onCancel() override;
  void onRelease() override;
  bool showsPressed() const override;
  void onStateMade(Scheduler& scheduler) override;
  void drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width, double faceHeight,
                double sink) override;

 private:
  Gtk::Label label_;
  std::function<void()> onPress_;
  bool destructive_;
  std::unique_ptr<TapDebounce> guard_;
};

// A round tool button 52 x 56 with a symbolic icon in a given colour and a tooltip. It reacts to
// every tap.
class RoundIconButton : public SinkingButton {
 public:
  RoundIconButton(const std::string& iconName, const ThemeColour& iconColour,
                  const std::string& tooltip, std::function<void()> onPress);

  bool pressed() const { return pressed_; }

 protected:
  void onPress() override;
  void onCancel() override;
  void onRelease() override;
  bool showsPressed() const override { return pressed_; }
  void drawFace(const Cairo::RefPtr<Cairo::Context>& cr, double width, double faceHeight,
                double sink) override;

 private:
  std::string iconName_;
  ThemeColour iconColour_;
  std::function<void()> onPress_;
  bool pressed_ = false;
};

}  // namespace vellisar
