#pragma once
// The controls the prompt panels are made of, thin over table/prompt_panel_models.h.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/buttons.h"
#include "base/notifier.h"
#include "table/prompt_panel_models.h"
#include "toolkit/animation_controller.h"

namespace vellisar {

// The assets of the running bundle (data/assets beside the program).
std::filesystem::path bundleAssetsDirectory();

// The width of a panel frame offered `offered` (none: as wide as it asks).
double promptPanelWidth(double width, std::optional<double> offered);

class PromptPanel;
// The frame of a prompt's panel: the panel itself or one of its direct children; null for a
// frameless panel.
const PromptPanel* promptPanelFrame(const Gtk::Widget& panel);

// The shared frame: a raised card with a light title strip, the body below and the answers in
// one row of equal shares.
class PromptPanel : public Gtk::Box {
 public:
  // `body` and the actions are managed widgets; the panel takes them.
  PromptPanel(const std::string& title, Gtk::Widget* body, const std::vector<Gtk::Widget*>& actions,
              double width, bool shortScreen);

  // Its natural width. Whoever lays it out narrows it to the width it offers less 24 on
  // either side (promptPanelWidth); the frame itself asks for no more than its content needs.
  double width() const { return width_; }
  Gtk::Label& title() { return title_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  double width_;
  int stripHeight_;
  Gtk::Label title_;
  Gtk::Box strip_;
  Gtk::Box content_;
};

// A picture of assets/images/status/NAME.png, size x size, fitted without cropping. A missing
// picture leaves the square empty.
class StatusIcon : public Gtk::DrawingArea {
 public:
  StatusIcon(const std::string& name, double size, std::filesystem::path assetsDirectory);
  const std::string& name() const { return name_; }
  bool loaded() const { return static_cast<bool>(picture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string name_;
  double size_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
};

// An answer button: gold, 38 high, ignoring taps for 500 ms after it shows and after each tap.
class PromptAction : public SinkingButton {
 public:
  // `scheduler` holds the guard's timer; null takes the one above the widget.
  PromptAction(const std::string& label, std::function<void()> action, Scheduler* scheduler);

  const PromptActionState* state() const { return state_.get(); }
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
  std::function<void()> action_;
  Scheduler* scheduler_;
  std::unique_ptr<PromptActionState> state_;
};

// One square button of the stepper; – and + also repeat while held.
class BidStepperButton : public Gtk::EventBox {
 public:
  BidStepperButton(const std::string& label, int side, std::function<void()> onTap,
                   std::function<void()> onHoldStart = {}, std::function<void()> onHoldEnd = {});

  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  const std::string& text() const { return label_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  // Return and Space on the focused button step once.
  bool on_key_press_event(GdkEventKey* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  std::string label_;
  int side_;
  bool enabled_ = true;
  bool pressed_ = false;
  bool held_ = false;
  std::function<void()> onTap_;
  std::function<void()> onHoldStart_;
  std::function<void()> onHoldEnd_;
  Glib::RefPtr<Gtk::GestureMultiPress> tap_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
};

// « – value + », showing and changing an observable value between two bounds.
class BidStepper : public Gtk::Box {
 public:
  BidStepper(Scheduler& scheduler, Points minimum, Points maximum, Observable<Points>& value);
  ~BidStepper() override;

  BidStepperState& state() { return state_; }
  Gtk::Label& valueLabel() { return value_; }
  std::vector<BidStepperButton*> buttons() { return {&first_, &down_, &up_, &last_}; }

 protected:
  // The row shrinks, never grows, to the width it gets.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void refresh();

  Observable<Points>& observed_;
  BidStepperState state_;
  ListenerId listener_;
  BidStepperButton first_;
  BidStepperButton down_;
  Gtk::Label value_;
  BidStepperButton up_;
  BidStepperButton last_;
};

// A light tile with a card's rank and its suit picture.
class CardChip : public Gtk::Box {
 public:
  CardChip(const CardChipText& chip, const std::filesystem::path& assetsDirectory);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label rank_;
  StatusIcon suit_;
};

// A translucent dark box with a small gold heading over its text.
class CostBox : public Gtk::Box {
 public:
  explicit CostBox(const CostBoxText& text);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label heading_;
  Gtk::Label text_;
};

// A thin gold bar on a dark track, emptying linearly over `duration` from when it is made.
class CountdownBar : public Gtk::DrawingArea {
 public:
  CountdownBar(Scheduler& scheduler, Millis duration);
  double fraction() const { return 1.0 - running_.value(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  AnimationController running_;
};

}  // namespace vellisar
