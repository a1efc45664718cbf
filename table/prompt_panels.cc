/*
 * Turns an open prompt into the widget that shows it. makePromptPanel chooses by the prompt's
 * dynamic type; the chosen constructor derives its texts from the prompt, builds the GTK tree and
 * wires the buttons. The two end-of-play panels keep the prompt alive but give their buttons weak
 * references, and acknowledge it only if it is still unanswered. The game-over panel also holds
 * its title block, answers and standings as long-lived parts, which arrange() moves between a wide
 * and a narrow layout when the size calls for it. One entrance controller drives those parts
 * through animate(), which changes drawing only, so moving them does not disturb the animation.
 */
#include "table/prompt_panels.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/panels.h"
#include "app/rounded_rect.h"
#include "base/guard.h"
#include "base/task.h"
#include "l10n/app_strings.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {

namespace {

// The constructors below attach these classes by name as plain strings, so a selector renamed only
// here fails silently and the label falls back to its inherited look. Names such as @gold are GTK
// named colours and must be defined by other loaded CSS.
const char* const kPanelsCss =
    ".round-headline { color: @cream; font-weight: bold; font-size: 17px; }\n"
    ".round-contract { color: @gold; font-weight: 600; font-size: 19px; }\n"
    ".round-name { color: @cream; font-size: 15px; }\n"
    ".round-name.declarer { color: @gold; font-weight: bold; }\n"
    ".round-small { color: @muted; font-size: 12px; }\n"
    ".round-small.note { color: @gold; }\n"
    ".round-delta { font-weight: bold; font-size: 15px; color: #7FD88A; }\n"
    ".round-delta.negative { color: @red; }\n"
    ".round-score { color: @white; font-weight: bold; font-size: 16px; }\n"
    ".warning-text { color: @cream; font-size: 15px; }\n"
    ".gameover-title { color: @muted; font-size: 13px; letter-spacing: 3px; }\n"
    ".gameover-headline { font-family: \"Aeromatics\"; color: @gold; font-size: 38px; }\n"
    ".standings-heading { color: @muted; font-size: 12px; letter-spacing: 2px; }\n"
    ".standings-name { color: @cream; font-size: 17px; }\n"
    ".standings-score { color: @cream; font-size: 18px; font-weight: bold; }\n"
    ".standings-name.winner { color: @gold; font-size: 21px; font-weight: bold; }\n"
    ".standings-score.winner { color: @gold; font-size: 23px; }\n"
    ".outline-label { font-family: \"Aeromatics\"; color: @gold; font-size: 19px; }\n"
    ".outline-menu-button { outline-offset: 3px; -gtk-outline-radius: 17px; }\n"
    ".standings-divider { background-color: alpha(@gold, 0.25); }\n";

// Only sets the source; the caller still has to fill or stroke. The factor multiplies the colour's
// own alpha, so 0.35 on a colour of alpha 0.8 gives 0.28.
void fillWith(const Cairo::RefPtr<Cairo::Context>& cr, const ThemeColour& c, double alpha = 1) {
  cr->set_source_rgba(c.red(), c.green(), c.blue(), c.alpha() * alpha);
}

// The fallback is one static instance shared by all callers, so references to it hold until the
// program ends. A scheduler taken from the context is returned by reference and has to outlive the
// widgets that use it.
Scheduler& schedulerFor(const PromptPanelContext& context) {
  static GlibScheduler glib;
  return context.scheduler ? *context.scheduler : glib;
}

std::filesystem::path assetsFor(const PromptPanelContext& context) {
  return context.assetsDirectory.empty() ? bundleAssetsDirectory() : context.assetsDirectory;
}

// The result is a managed widget, so the container it is packed into owns it. Justification
// follows from xalign: exactly 0.5f, which a float holds without rounding, centres the wrapped
// lines, while another value, such as the 0 used for row texts, sets them left.
Gtk::Label* makeLabel(const std::string& text, const char* cssClass, float xalign = 0.5f) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  // Breaks between words where it can and inside a word where it must, so one long name without
  // spaces cannot force the panel wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Wraps at the width it gets instead of asking for the text's width.
  label->set_max_width_chars(1);
  label->set_xalign(xalign);
  label->set_justify(xalign == 0.5f ? Gtk::JUSTIFY_CENTER : Gtk::JUSTIFY_LEFT);
  label->get_style_context()->add_class(cssClass);
  return label;
}

// The answer's id becomes part of the widget name, so the button can be found by it. The context's
// scheduler goes on as it is, possibly null, without the fallback of schedulerFor.
PromptAction* makeAction(const PanelAnswer& answer, const PromptPanelContext& context) {
  auto* action = Gtk::make_managed<PromptAction>(answer.label, answer.run, context.scheduler);
  action->set_name("prompt-action/" + answer.id);
  return action;
}

// A rounded dark box around its child.
class DarkBox : public Gtk::Box {
 public:
  explicit DarkBox(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_app_paintable(true);
    // The padding is put on the child as margins, so the box keeps its full allocation to paint
    // on.
    child.set_margin_start(14);
    child.set_margin_end(14);
    child.set_margin_top(12);
    child.set_margin_bottom(12);
    pack_start(child, Gtk::PACK_SHRINK);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    guardCallback("dark box draw", [&] {
      const AppTheme& theme = AppTheme::of(*this);
      // The half-pixel inset puts the 1 wide stroke on whole pixels: at a width of 100 the path
      // runs from 0.5 to 99.5, and the stroke covers exactly the first and the last pixel column.
      roundedRect(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
      cr->set_source_rgba(0.06, 0.02, 0.03, 0.86);
      // Keeps the path, so the stroke below follows the same outline.
      cr->fill_preserve();
      fillWith(cr, theme.gold, 0.35);
      cr->set_line_width(1);
      cr->stroke();
    });
    // The children are drawn by the base class, so this has to follow the background or they would
    // be painted over.
    return Gtk::Box::on_draw(cr);
  }
};

// Asks for `cap` as its natural width, so that it takes at most that much of a wider area.
class CappedWidth : public Gtk::Box {
 public:
  CappedWidth(Gtk::Widget& child, int cap) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), cap_(cap) {
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    // The cap depends on this: a widget aligned to fill is stretched over all the width on offer,
    // whereas a centred one gets at most its natural width.
    set_halign(Gtk::ALIGN_CENTER);
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // The child's own natural width is dropped, but its minimum still wins. With a cap of 360, a
    // child that needs 200 asks for 360, and one that needs at least 400 asks for 400.
    natural = std::max(minimum, cap_);
  }

 private:
  int cap_;
};

// Two children sharing the width 5 : 6, both at the full height.
class RatioRow : public Gtk::Box {
 public:
  RatioRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {}

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    // The base class spreads the children in its own way first; the loop then gives the first two
    // their final places, which replace that result.
    Gtk::Box::on_size_allocate(allocation);
    const auto children = get_children();
    int x = allocation.get_x();
    for (size_t i = 0; i < children.size() && i < 2; ++i) {
      // The second child takes what the rounded division leaves, so no pixel is lost. A width of
      // 1000 gives 5000 / 11 = 454 to the first and 546 to the second.
      const int w = i == 0 ? allocation.get_width() * 5 / 11
                           : allocation.get_x() + allocation.get_width() - x;
      Gtk::Allocation part(x, allocation.get_y(), w, allocation.get_height());
      children[i]->size_allocate(part);
      x += w;
    }
  }
};

// The foot of the narrow layout: clear at its top, nearly opaque dark at its bottom.
class FadeBand : public Gtk::Box {
 public:
  explicit FadeBand(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_app_paintable(true);
    pack_start(child, Gtk::PACK_SHRINK);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // Both stops have the same colour and differ only in alpha, so the band fades without a change
    // of hue. The gradient is made anew at each draw because it spans the current height.
    auto fade = Cairo::LinearGradient::create(0, 0, 0, get_allocated_height());
    fade->add_color_stop_rgba(0, 0.05, 0.02, 0.03, 0);
    fade->add_color_stop_rgba(1, 0.05, 0.02, 0.03, 0.92);
    cr->set_source(fade);
    cr->paint();
    return Gtk::Box::on_draw(cr);
  }
};

// Gives a plain callback the coroutine return type, as used for the play-again button's action.
// The parameter is taken by value so that the coroutine frame keeps its own copy, which lasts
// until the body has run.
Task<void> runNow(std::function<void()> action) {
  action();
  co_return;
}

// A full-width outlined button at least 48 high.
class OutlineMenuButton : public Gtk::EventBox {
 public:
  // A pointer press only marks the button; the action runs on a release inside it, or at once on
  // an activation key. Both ways accept an empty action and then do nothing.
  OutlineMenuButton(const std::string& label, std::function<void()> action)
      : action_(std::move(action)) {
    set_name("outline-menu-button");
    // Painted into the parent's window, since a window of its own would cut off a focus ring that
    // reaches beyond the button's edge.
    set_visible_window(false);
    set_can_focus(true);
    add_events(Gdk::KEY_PRESS_MASK);
    get_style_context()->add_class("outline-menu-button");
    // The -1 leaves the width to the container, which stretches the button; 52 is a minimum
    // height.
    set_size_request(-1, 52);
    // A bare event box does not present itself as a button to assistive technology, so the role
    // and the name are set by hand.
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    get_accessible()->set_name(label);
    label_.set_text(label);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.get_style_context()->add_class("outline-label");
    add(label_);
    gesture_ = Gtk::GestureMultiPress::create(*this);
    gesture_->set_button(GDK_BUTTON_PRIMARY);
    gesture_->signal_pressed().connect([this](int, double, double) {
      pressed_ = true;
      queue_draw();
    });
    gesture_->signal_released().connect([this](int, double x, double y) {
      guardCallback("outline button", [&] {
        // The flag is cleared and the repaint queued before the action runs, so the action finds
        // the button at rest. A release without a press on record does nothing.
        const bool was = pressed_;
        pressed_ = false;
        queue_draw();
        // The coordinates are relative to the button and the far edges are excluded: at a width of
        // 200, an x of 199.5 counts and 200 does not. Dragging off before letting go therefore
        // calls the click off.
        if (was && x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height() &&
            action_)
          action_();
      });
    });
    // A cancelled gesture brings no ordinary release, for example when another gesture claims the
    // sequence, so the pressed look has to be cleared here or it would stay lit.
    gesture_->signal_cancel().connect([this](GdkEventSequence*) {
      pressed_ = false;
      queue_draw();
    });
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    guardCallback("outline button draw", [&] {
      const AppTheme& theme = AppTheme::of(*this);
      // An inset of 1 is half the line width of 2, so the stroke reaches the edge of the
      // allocation without crossing it.
      roundedRect(cr, 1, 1, get_allocated_width() - 2, get_allocated_height() - 2, 14);
      cr->set_source_rgba(theme.gold.red(), theme.gold.green(), theme.gold.blue(),
                          pressed_ ? 0.22 : 0.06);
      cr->fill_preserve();
      fillWith(cr, theme.gold, 0.9);
      cr->set_line_width(2);
      cr->stroke();
      // True only when the window is showing focus, as it does during keyboard use, so a mouse
      // click alone need not bring up the ring. Its shape comes from the outline rules in the CSS
      // above.
      if (has_visible_focus()) {
        get_style_context()->render_focus(cr, 0, 0, get_allocated_width(), get_allocated_height());
      }
    });
    return Gtk::EventBox::on_draw(cr);
  }
  bool on_key_press_event(GdkEventKey* event) override {
    // Other keys go to the base class, so Tab and the page keys can still travel on. An activation
    // key is consumed even when there is no action to run.
    if (!isActivateKey(*event)) return Gtk::EventBox::on_key_press_event(event);
    guardCallback("outline button key", [&] {
      if (action_) action_();
    });
    return true;
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::EventBox::on_size_allocate(allocation);
    allowFocusRing(*this, allocation);
  }

 private:
  Gtk::Label label_;
  std::function<void()> action_;
  // Kept as a member because in GTK 3 the widget does not hold its gestures: once the last
  // reference goes, presses stop arriving. Its handlers capture this, so it must not outlive the
  // button.
  Glib::RefPtr<Gtk::GestureMultiPress> gesture_;
  // True from a press until its release or cancellation, and read by on_draw to choose the
  // stronger fill of 0.22 over 0.06. Activation by key does not set it.
  bool pressed_ = false;
};

// The round medal of a standings row.
class Medal : public Gtk::DrawingArea {
 public:
  // The place counts from zero; on_draw prints it plus one, so place 0 shows as 1.
  explicit Medal(int place) : place_(place) {
    set_size_request(30, 30);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    guardCallback("medal draw", [&] {
      const AppTheme& theme = AppTheme::of(*this);
      const ThemeColour tints[] = {theme.gold, {0xC8, 0xCC, 0xD2}, {0xC0, 0x7A, 0x45}};
      // The range check keeps the index inside the three tints; a fourth or later place, or a
      // negative one, takes the muted colour.
      const ThemeColour tint = place_ >= 0 && place_ < 3 ? tints[place_] : theme.muted;
      const double w = get_allocated_width(), h = get_allocated_height();
      // Half the shorter side less one pixel of air, so a 30 by 30 medal has a radius of 14 and
      // stays round in an oblong allocation.
      const double r = std::min(w, h) / 2 - 1;
      // The inner centre sits a third of the radius up and to the left, which puts the light spot
      // off-centre and makes the disc look domed.
      auto gradient =
          Cairo::RadialGradient::create(w / 2 - r / 3, h / 2 - r / 3, 0, w / 2, h / 2, r);
      // The light spot is the tint brightened by 15 percent. A channel above about 0.87 would pass
      // 1, so each is capped; the rim uses 70 percent of the tint and needs no cap.
      gradient->add_color_stop_rgb(0, std::min(1.0, tint.red() * 1.15),
                                   std::min(1.0, tint.green() * 1.15),
                                   std::min(1.0, tint.blue() * 1.15));
      gradient->add_color_stop_rgb(1, tint.red() * 0.7, tint.green() * 0.7, tint.blue() * 0.7);
      cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
      cr->set_source(gradient);
      cr->fill();
      auto layout = create_pango_layout(std::to_string(place_ + 1));
      Pango::FontDescription font("Sans Bold");
      // An absolute size is given in drawing units, so the number grows with the medal and not
      // with the font resolution: a radius of 14 gives 14.7.
      font.set_absolute_size(r * 1.05 * PANGO_SCALE);
      layout->set_font_description(font);
      int tw = 0, th = 0;
      // Measured only after the font is set, since the centring below depends on the size of the
      // text in that font.
      layout->get_pixel_size(tw, th);
      cr->set_source_rgb(0.16, 0.07, 0.09);
      cr->move_to((w - tw) / 2.0, (h - th) / 2.0);
      layout->show_in_cairo_context(cr);
    });
    return true;
  }

 private:
  int place_;
};

// The standings card's background.
class StandingsCard : public Gtk::Box {
 public:
  explicit StandingsCard(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_app_paintable(true);
    child.set_margin_start(18);
    child.set_margin_end(18);
    child.set_margin_top(16);
    child.set_margin_bottom(16);
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    guardCallback("standings card draw", [&] {
      const AppTheme& theme = AppTheme::of(*this);
      const double w = get_allocated_width(), h = get_allocated_height();
      auto gradient = Cairo::LinearGradient::create(0, 0, 0, h);
      const auto& [top, bottom] = theme.panelGradient;
      // Both ends use 0.92 whatever alpha the theme's colours carry, so a little of the background
      // shows through the card.
      gradient->add_color_stop_rgba(0, top.red(), top.green(), top.blue(), 0.92);
      gradient->add_color_stop_rgba(1, bottom.red(), bottom.green(), bottom.blue(), 0.92);
      roundedRect(cr, 0.5, 0.5, w - 1, h - 1, theme.radius);
      cr->set_source(gradient);
      cr->fill_preserve();
      fillWith(cr, theme.wineBorder);
      cr->set_line_width(1);
      cr->stroke();
    });
    return Gtk::Box::on_draw(cr);
  }
};

}  // namespace

// The answers are built first because both layouts use them. They differ in more than the frame:
// title, lines, emphasis, stepper, costs and chips appear only in the framed one, warning and
// countdown only in the unframed one, so a model that sets a field for the other kind shows
// nothing for it.
DecisionPanel::DecisionPanel(DecisionPanelModel model, const PromptPanelContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(std::move(model)) {
  addThemeCss(kPanelsCss);
  set_name("panel/" + model_.id);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);
  std::vector<Gtk::Widget*> actions;
  for (const PanelAnswer& answer : model_.answers) {
    PromptAction* action = makeAction(answer, context);
    // The answer with this id asks for the initial focus, so an activation key pressed straight
    // away chooses it. If no id matches, no answer asks for it.
    if (answer.id == model_.safeAnswer) startWithFocus(*action);
    // Both lists hold the same pointers and own nothing; the container the buttons are packed into
    // does. The local list has the plain widget type that PromptPanel takes.
    actions_.push_back(action);
    actions.push_back(action);
  }
  if (model_.framed) {
    frame_ = Gtk::make_managed<PromptPanel>(model_.title, body(context), actions, model_.width,
                                            context.shortScreen);
    pack_start(*frame_, Gtk::PACK_SHRINK);
  } else {
    // The width is a minimum, not a limit, and -1 leaves the height to the content.
    set_size_request(static_cast<int>(model_.width), -1);
    if (model_.warning) {
      auto* box = Gtk::make_managed<DarkBox>(*makeLabel(*model_.warning, "warning-text"));
      box->set_margin_bottom(12);
      pack_start(*box, Gtk::PACK_SHRINK);
    }
    auto* row = Gtk::make_managed<Gtk::Box>(
        model_.answersInColumn ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 10);
    // Gives all answers the same size, that of the largest, so a short label does not get a
    // smaller button than a long one.
    row->set_homogeneous(true);
    for (Gtk::Widget* action : actions) row->pack_start(*action, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*row, Gtk::PACK_SHRINK);
    if (model_.countdown) {
      auto* bar = Gtk::make_managed<CountdownBar>(schedulerFor(context), *model_.countdown);
      bar->set_margin_top(6);
      bar->set_margin_start(6);
      bar->set_margin_end(6);
      pack_start(*bar, Gtk::PACK_SHRINK);
    }
  }
  show_all();
}

// The stepper listens to the prompt's value: the controls go while the prompt is still held.
// A managed child that only leaves its container lives on, so each is deleted here.
DecisionPanel::~DecisionPanel() {
  // get_children returns a vector of its own, so removing children does not disturb the loop. The
  // pointers kept in members dangle afterwards and must not be used again.
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    delete child;
  }
}

// Stacks the parts from top to bottom and leaves out those the model does not have. It also sets
// stepper_ as a side effect, and it reads model_, which therefore has to be filled before the
// call.
Gtk::Widget* DecisionPanel::body(const PromptPanelContext& context) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  for (const std::string& line : model_.lines)
    column->pack_start(*makeLabel(line, "prompt-text"), Gtk::PACK_SHRINK);
  if (model_.emphasis)
    column->pack_start(*makeLabel(*model_.emphasis, "prompt-emphasis"), Gtk::PACK_SHRINK);
  // A stepper needs both a range and a value to work on; with either missing, none is made.
  if (model_.stepper && model_.value) {
    stepper_ = Gtk::make_managed<BidStepper>(schedulerFor(context), model_.stepper->minimum,
                                             model_.stepper->maximum, *model_.value);
    column->pack_start(*stepper_, Gtk::PACK_SHRINK);
  }
  if (!model_.costs.empty()) {
    auto* costs = Gtk::make_managed<Gtk::Box>(
        model_.costsSideBySide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, 8);
    // Side by side, the boxes get equal widths. Stacked, each keeps the height its own text needs.
    costs->set_homogeneous(model_.costsSideBySide);
    for (const CostBoxText& cost : model_.costs)
      costs->pack_start(*Gtk::make_managed<CostBox>(cost), Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*costs, Gtk::PACK_SHRINK);
  }
  if (!model_.chips.empty()) {
    // Centred rows of at most five, which fit the frame's 300.
    constexpr size_t kPerRow = 5;
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    chips->set_name("card-chips");
    chips->set_margin_top(2);
    const auto assets = assetsFor(context);
    Gtk::Box* row = nullptr;
    for (size_t i = 0; i < model_.chips.size(); ++i) {
      // Opens a new row at 0, 5, 10 and so on, so seven chips make a row of five and a centred row
      // of two. Index 0 always opens one, so row is set before its first use.
      if (i % kPerRow == 0) {
        row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->set_halign(Gtk::ALIGN_CENTER);
        chips->pack_start(*row, Gtk::PACK_SHRINK);
      }
      row->pack_start(*Gtk::make_managed<CardChip>(model_.chips[i], assets), Gtk::PACK_SHRINK);
    }
    column->pack_start(*chips, Gtk::PACK_SHRINK);
  }
  // A prompt with nothing but a title and answers hands the frame nullptr instead of an empty box.
  return column->get_children().empty() ? nullptr : column;
}

// The model is computed from prompt_ because the parameter has already been moved from. This
// relies on prompt_ being declared before model_ in the class, since members are initialised in
// declaration order. The prompt must not be null.
RoundOverPanel::RoundOverPanel(std::shared_ptr<RoundOverPrompt> prompt,
                               const PromptPanelContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      prompt_(std::move(prompt)),
      model_(roundOverModel(prompt_->summary, context.seatNames, context.seatGenders)) {
  addThemeCss(kPanelsCss);
  set_name("panel/round-over");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);
  const AppStrings& s = AppStrings::current();
  const bool compact = context.shortScreen;
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);

  auto* headline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  headline->set_halign(Gtk::ALIGN_CENTER);
  headline->pack_start(*Gtk::make_managed<StatusIcon>(model_.icon, 26, assetsFor(context)),
                       Gtk::PACK_SHRINK);
  Gtk::Label* headlineText = makeLabel(model_.headline, "round-headline", 0);
  headlineText->set_name("round-headline");
  // Replaces the limit of one character set by makeLabel. The headline sits in a centred box that
  // gets only its natural width, so with the old limit it would wrap after nearly every word.
  headlineText->set_max_width_chars(26);
  headline->pack_start(*headlineText, Gtk::PACK_SHRINK);
  body->pack_start(*headline, Gtk::PACK_SHRINK);

  Gtk::Label* contract = makeLabel(model_.contractLine, "round-contract");
  contract->set_margin_top(compact ? 2 : 6);
  contract->set_margin_bottom(compact ? 8 : 18);
  body->pack_start(*contract, Gtk::PACK_SHRINK);

  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  rows->set_name("round-breakdown");
  for (size_t i = 0; i < model_.rows.size(); ++i) {
    const BreakdownRow& r = model_.rows[i];
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    row->set_name("round-row/" + std::to_string(i));
    row->set_margin_top(compact ? 3 : 5);
    row->set_margin_bottom(compact ? 3 : 5);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    Gtk::Label* name = makeLabel(r.name, "round-name", 0);
    if (r.isDeclarer) name->get_style_context()->add_class("declarer");
    left->pack_start(*name, Gtk::PACK_SHRINK);
    const auto small = r.smallLines(compact);
    for (size_t k = 0; k < small.size(); ++k) {
      Gtk::Label* line = makeLabel(small[k], "round-small", 0);
      // Without a breakdown, every small line belongs to the note. With one, only the second line
      // of the full layout does, so the compact layout colours none of them. The accent colour
      // also requires that the row really has a note.
      const bool isNote = !r.breakdown || (!compact && k == 1);
      if (isNote && r.note) line->get_style_context()->add_class("note");
      left->pack_start(*line, Gtk::PACK_SHRINK);
    }
    row->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Label* delta = Gtk::make_managed<Gtk::Label>(r.delta);
    delta->set_name("round-delta/" + std::to_string(i));
    // Each row is a box of its own, so nothing ties the columns together but this shared minimum
    // width. With both numbers right-aligned in 70, the digits line up from row to row as long as
    // they fit.
    delta->set_size_request(70, -1);
    delta->set_xalign(1);
    delta->set_valign(Gtk::ALIGN_START);
    delta->get_style_context()->add_class("round-delta");
    if (r.deltaNegative) delta->get_style_context()->add_class("negative");
    row->pack_start(*delta, Gtk::PACK_SHRINK);
    Gtk::Label* score = Gtk::make_managed<Gtk::Label>(r.score);
    score->set_name("round-score/" + std::to_string(i));
    score->set_size_request(70, -1);
    score->set_xalign(1);
    score->set_valign(Gtk::ALIGN_START);
    score->get_style_context()->add_class("round-score");
    row->pack_start(*score, Gtk::PACK_SHRINK);
    rows->pack_start(*row, Gtk::PACK_SHRINK);
    // Dividers go between rows only: four rows get three.
    if (i + 1 < model_.rows.size()) {
      auto* divider = Gtk::make_managed<Gtk::Box>();
      divider->set_size_request(-1, 1);
      divider->get_style_context()->add_class("standings-divider");
      rows->pack_start(*divider, Gtk::PACK_SHRINK);
    }
  }
  body->pack_start(*rows, Gtk::PACK_SHRINK);

  // The button holds the prompt weakly so that its callback does not prolong the prompt's life. A
  // click after the prompt has gone or been answered does nothing, so a second quick click cannot
  // acknowledge it twice.
  std::weak_ptr<RoundOverPrompt> weak = prompt_;
  ok_ = makeAction({"ok", s.commonOk(),
                    [weak] {
                      auto p = weak.lock();
                      if (p && !p->answered()) p->acknowledge();
                    }},
                   context);
  pack_start(*Gtk::make_managed<PromptPanel>(s.roundOverTitle(), body,
                                             std::vector<Gtk::Widget*>{ok_}, 340, compact),
             Gtk::PACK_SHRINK);
  show_all();
}

TrophyBadge::TrophyBadge() {
  set_name("trophy");
  set_size_request(104, 104);
  set_halign(Gtk::ALIGN_CENTER);
}

// Only repaints. The badge keeps its requested 104 by 104 at every scale, so the texts below it do
// not shift while it grows.
void TrophyBadge::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  queue_draw();
}

bool TrophyBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("trophy draw", [&] {
    // Never a zero scale: it would leave the context in error.
    if (!(scale_ > 0.001)) return;
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    // The origin moves to the centre before scaling, so the badge grows from its middle. All
    // coordinates below are relative to that point.
    cr->translate(w / 2, h / 2);
    cr->scale(scale_, scale_);
    const double r = std::min(w, h) / 2;
    // The glow begins at 0.55 of the radius, but the disc painted next covers it up to 0.7, so
    // only the outer part remains visible.
    auto glow = Cairo::RadialGradient::create(0, 0, r * 0.55, 0, 0, r);
    glow->add_color_stop_rgba(0, theme.gold.red(), theme.gold.green(), theme.gold.blue(), 0.45);
    glow->add_color_stop_rgba(1, theme.gold.red(), theme.gold.green(), theme.gold.blue(), 0);
    cr->arc(0, 0, r, 0, 2 * M_PI);
    cr->set_source(glow);
    cr->fill();
    const double ring = r * 0.7;
    auto inner = Cairo::RadialGradient::create(0, -ring * 0.3, 0, 0, 0, ring);
    inner->add_color_stop_rgb(0, 0x6A / 255.0, 0x2F / 255.0, 0x3A / 255.0);
    inner->add_color_stop_rgb(1, 0x2A / 255.0, 0x10 / 255.0, 0x16 / 255.0);
    cr->arc(0, 0, ring, 0, 2 * M_PI);
    cr->set_source(inner);
    cr->fill_preserve();
    fillWith(cr, theme.gold);
    cr->set_line_width(3.5);
    cr->stroke();
    // The cup, its handles, stem and base, in units of the ring.
    const double u = ring / 10;
    auto gold = Cairo::LinearGradient::create(-5 * u, 0, 5 * u, 0);
    gold->add_color_stop_rgb(0, theme.goldDeep.red(), theme.goldDeep.green(),
                             theme.goldDeep.blue());
    gold->add_color_stop_rgb(0.45, theme.gold.red(), theme.gold.green(), theme.gold.blue());
    gold->add_color_stop_rgb(1, theme.goldDeep.red(), theme.goldDeep.green(),
                             theme.goldDeep.blue());
    cr->set_line_width(1.3 * u);
    // The handles are open half circles that bulge outwards. The left one runs through the angle
    // pi; the right one needs arc_negative to go from pi / 2 through 0, as arc would take the long
    // way round on the inner side.
    cr->arc(-4.6 * u, -2.6 * u, 2.1 * u, M_PI / 2, 3 * M_PI / 2);
    cr->stroke();
    cr->arc_negative(4.6 * u, -2.6 * u, 2.1 * u, M_PI / 2, -M_PI / 2);
    cr->set_source(gold);
    cr->stroke();
    // One closed outline: along the rim, down the right side to the stem and base, and back up the
    // left. Each point on the left mirrors one on the right, so a change to the shape has to be
    // made on both sides.
    cr->move_to(-4.6 * u, -5.6 * u);
    cr->line_to(4.6 * u, -5.6 * u);
    cr->curve_to(4.6 * u, 0, 2.5 * u, 2.2 * u, 0.9 * u, 2.6 * u);
    cr->line_to(0.9 * u, 4.2 * u);
    cr->line_to(2.8 * u, 5.2 * u);
    cr->line_to(2.8 * u, 6.4 * u);
    cr->line_to(-2.8 * u, 6.4 * u);
    cr->line_to(-2.8 * u, 5.2 * u);
    cr->line_to(-0.9 * u, 4.2 * u);
    cr->line_to(-0.9 * u, 2.6 * u);
    cr->curve_to(-2.5 * u, 2.2 * u, -4.6 * u, 0, -4.6 * u, -5.6 * u);
    cr->close_path();
    cr->set_source(gold);
    cr->fill();
    // The white reflection on the left of the bowl, stroked after the fill so that it lies on top.
    cr->move_to(-2.6 * u, -4.4 * u);
    cr->curve_to(-2.6 * u, -1.5 * u, -1.6 * u, 0.2 * u, -0.6 * u, 0.8 * u);
    cr->set_source_rgba(1, 1, 1, 0.45);
    cr->set_line_width(0.8 * u);
    cr->stroke();
  });
  return true;
}

// The child is packed but not made managed here, so its owner stays the caller; GameOverPanel
// passes its own members.
RiseIn::RiseIn(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

void RiseIn::setProgress(double progress) {
  if (progress == progress_) return;
  progress_ = progress;
  queue_draw();
}

// Progress sets both the opacity and the offset. Only the drawing is affected: from the very start
// the child occupies its final place in the layout.
bool RiseIn::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double opacity = std::clamp(progress_, 0.0, 1.0);
  if (opacity <= 0) return true;
  // The plain path is for exactly 1. A progress beyond 1 is fully opaque but still shifted: 1.05
  // draws the child 0.8 above its place.
  if (opacity >= 1 && progress_ == 1) return Gtk::Box::on_draw(cr);
  cr->save();
  // At a progress of 0.5 the child is drawn 8 lower and at half opacity. The save and restore keep
  // this shift from reaching whatever is drawn next.
  cr->translate(0, (1 - progress_) * 16);
  // The child goes into a group first and is faded as one picture. Fading each piece separately
  // would let backgrounds show through the text over them.
  cr->push_group();
  Gtk::Box::on_draw(cr);
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity);
  cr->restore();
  return true;
}

// Content shorter than the viewport is centred, and taller content scrolls vertically. The two
// controllers animate the hint: fade_ shows and hides it, bounce_ moves it, and check() decides
// when.
ScrollPanelWithHint::ScrollPanelWithHint(Scheduler& scheduler, Gtk::Widget& child) {
  set_name("scroll-panel");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The full content height is not passed on as a request, so tall content scrolls instead of
  // asking the layout for more room.
  scroller_.set_propagate_natural_height(false);
  child.set_valign(Gtk::ALIGN_CENTER);
  child.set_vexpand(true);
  centring_.pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  centring_.set_margin_start(16);
  centring_.set_margin_end(16);
  centring_.set_margin_top(16);
  centring_.set_margin_bottom(16);
  scroller_.add(centring_);
  // Read, not used: the focus goes round the panel's answers, and the page keys scroll it.
  scroller_.set_can_focus(false);
  add(scroller_);

  hint_.set_name("more-below");
  hint_.set_size_request(34, 40);
  hint_.set_halign(Gtk::ALIGN_CENTER);
  hint_.set_valign(Gtk::ALIGN_END);
  hint_.set_margin_bottom(6);
  bounce_ = std::make_unique<AnimationController>(scheduler, Millis(900));
  fade_ = std::make_unique<AnimationController>(scheduler, Millis(200));
  bounce_->addListener([this] { hint_.queue_draw(); });
  fade_->addListener([this] { hint_.queue_draw(); });
  // Each end of the movement starts the way back, which keeps the arrow bouncing without a timer.
  // Once showHint_ is false, no new leg begins.
  bounce_->setStatusListener([this](AnimationController::Status status) {
    if (!showHint_) return;
    if (status == AnimationController::Status::completed) bounce_->reverse();
    if (status == AnimationController::Status::dismissed) bounce_->forward();
  });
  hint_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    guardCallback("more-below draw", [&] {
      const double fade = fade_->value();
      if (fade <= 0) return;
      const AppTheme& theme = AppTheme::of(hint_);
      const double b = bounce_->value();
      cr->push_group();
      // The bounce moves the circle's centre from 15 to 20. With its radius of 14 it spans 1 to 29
      // at the top and 6 to 34 at the bottom, inside the requested height of 40.
      const double cx = hint_.get_allocated_width() / 2.0, cy = 15 + 5 * b;
      cr->arc(cx, cy, 14, 0, 2 * M_PI);
      cr->set_source_rgba(0.08, 0.03, 0.04, 0.9);
      cr->fill();
      cr->move_to(cx - 6, cy - 2);
      cr->line_to(cx, cy + 4);
      cr->line_to(cx + 6, cy - 2);
      fillWith(cr, theme.gold);
      cr->set_line_width(2.5);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->set_line_join(Cairo::LINE_JOIN_ROUND);
      cr->stroke();
      cr->pop_group_to_source();
      // Fully faded in, the opacity swings between 0.35 at the top of the bounce and 1 at the
      // bottom. The group makes circle and arrow fade as one.
      cr->paint_with_alpha(fade * (0.35 + 0.65 * b));
    });
    return true;
  });
  add_overlay(hint_);
  // Lets presses and scrolling over the arrow reach the content beneath it.
  set_overlay_pass_through(hint_, true);
  auto adjustment = scroller_.get_vadjustment();
  adjustment->signal_value_changed().connect([this] { check(); });
  // After the frame that follows a change of the content or viewport size.
  adjustment->signal_changed().connect([this] {
    // Several changes before the idle call share one check. It reads the adjustment when it runs,
    // so it sees the latest sizes.
    if (after_.connected()) return;
    after_ = Glib::signal_idle().connect([this] {
      guardCallback("scroll hint", [&] { check(); });
      return false;
    });
  });
  signal_map().connect([this] { check(); });
}

// The queued check and both controllers go first, as their callbacks capture this and use hint_,
// which is still intact while this body runs.
ScrollPanelWithHint::~ScrollPanelWithHint() {
  after_.disconnect();
  bounce_.reset();
  fade_.reset();
}

void ScrollPanelWithHint::check() {
  // The destructor leaves bounce_ null, so a signal from the adjustment during teardown ends here.
  if (!bounce_) return;
  auto a = scroller_.get_vadjustment();
  // The distance still hidden below the viewport. An upper bound of 900 with a page of 600 leaves
  // 300 at the top; scrolled to 296 it leaves 4, which is within the tolerance of 6, so the hint
  // goes.
  const double room = a->get_upper() - a->get_page_size() - a->get_value();
  const bool hint = room > 6;
  if (hint == showHint_) return;
  // Set before the controllers are driven, since the bounce's status listener reads it to decide
  // whether to go on.
  showHint_ = hint;
  if (hint) {
    fade_->forward();
    bounce_->forward();
  } else {
    // The arrow fades out at the point where the bounce stops, and a later forward() picks the
    // movement up from there.
    fade_->reverse();
    bounce_->stop();
  }
}

// Creates the lasting parts once, starts the entrance and leaves their placing to arrange(). The
// prompt must not be null, as its summary is read straight away.
GameOverPanel::GameOverPanel(std::shared_ptr<GameOverPrompt> prompt,
                             const PromptPanelContext& context)
    : prompt_(std::move(prompt)), scheduler_(schedulerFor(context)) {
  addThemeCss(kPanelsCss);
  set_name("panel/game-over");
  set_hexpand(true);
  set_vexpand(true);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  // Drawn in the overlay's window as every panel is: a window of its own would sit in from the
  // overlay's corner by the focus ring's room, and its picture be drawn off its place.
  set_visible_window(false);
  set_app_paintable(true);
  // Every tap stops here: nothing reaches the table below.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  signal_button_press_event().connect([](GdkEventButton*) { return true; });
  signal_button_release_event().connect([](GdkEventButton*) { return true; });
  const AppStrings& s = AppStrings::current();
  const MatchSummary& summary = prompt_->summary;
  standings_ = finalStandings(summary, context.seatNames);

  title_.set_text(upperCase(s.gameOverTitle()));
  title_.get_style_context()->add_class("gameover-title");
  headline_.set_text(gameOverHeadline(summary, context.seatNames));
  headline_.set_name("gameover-headline");
  headline_.set_line_wrap(true);
  headline_.set_justify(Gtk::JUSTIFY_CENTER);
  headline_.set_max_width_chars(16);
  headline_.get_style_context()->add_class("gameover-headline");
  titleRise_ = std::make_unique<RiseIn>(title_);
  headlineRise_ = std::make_unique<RiseIn>(headline_);
  titleRise_->set_margin_top(6);
  head_.pack_start(trophy_, Gtk::PACK_SHRINK);
  head_.pack_start(*titleRise_, Gtk::PACK_SHRINK);
  head_.pack_start(*headlineRise_, Gtk::PACK_SHRINK);

  // The actions acknowledge the prompt first, so the table's wait for it ends either way.
  std::weak_ptr<GameOverPrompt> weak = prompt_;
  // Wraps a callback so that it acknowledges first. An empty callback still gives a working
  // wrapper, so the menu button is always made, whereas the play-again button is left out when
  // there is no callback for it.
  auto acknowledged = [weak](std::function<void()> then) {
    return [weak, then] {
      auto p = weak.lock();
      if (p && !p->answered()) p->acknowledge();
      if (then) then();
    };
  };
  if (context.onPlayAgain) {
    auto again = acknowledged(context.onPlayAgain);
    auto* button =
        Gtk::make_managed<MenuListButton>(s.gameOverRematch(), [again] { return runNow(again); });
    button->set_name("gameover/play-again");
    // Before the way off the table, whichever layout comes first in Tab order.
    startWithFocus(*button);
    actions_.pack_start(*Gtk::make_managed<CappedWidth>(*button, 360), Gtk::PACK_SHRINK);
  }
  auto* menu =
      Gtk::make_managed<OutlineMenuButton>(s.gameOverMenu(), acknowledged(context.onMainMenu));
  menu->set_name("gameover/main-menu");
  actions_.pack_start(*Gtk::make_managed<CappedWidth>(*menu, 360), Gtk::PACK_SHRINK);
  actions_.set_margin_top(22);
  actionsRise_ = std::make_unique<RiseIn>(actions_);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* heading = Gtk::make_managed<Gtk::Label>(upperCase(s.gameOverStandings()));
  heading->set_xalign(0);
  heading->get_style_context()->add_class("standings-heading");
  heading->set_margin_bottom(4);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  for (const StandingsRow& r : standings_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("standings-row/" + std::to_string(r.place));
    row->pack_start(*Gtk::make_managed<Medal>(r.place), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(r.name);
    name->set_xalign(0);
    name->set_line_wrap(true);
    // A name gets up to two lines and then an ellipsis. Together with the limit of one character
    // below, which keeps its natural width small, a long name cannot push the score out of the
    // card.
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(1);
    name->get_style_context()->add_class("standings-name");
    // A missing score gives an empty label, which is not the same as a score of zero.
    auto* score = Gtk::make_managed<Gtk::Label>(r.score ? std::to_string(*r.score) : "");
    score->get_style_context()->add_class("standings-score");
    if (r.isWinner) {
      name->get_style_context()->add_class("winner");
      score->get_style_context()->add_class("winner");
    }
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*score, Gtk::PACK_SHRINK);
    row->set_margin_top(3);
    row->set_margin_bottom(3);
    column->pack_start(*row, Gtk::PACK_SHRINK);
  }
  if (!summary.history.empty() && context.scoreLog) {
    // The factory may return null, and the divider is added only once there is a log to stand
    // below it.
    if (auto log = context.scoreLog(summary.history, context.seatNames, context.agreements)) {
      auto* divider = Gtk::make_managed<Gtk::Box>();
      divider->set_size_request(-1, 1);
      divider->get_style_context()->add_class("standings-divider");
      divider->set_margin_top(8);
      divider->set_margin_bottom(8);
      column->pack_start(*divider, Gtk::PACK_SHRINK);
      // Ownership passes from the unique_ptr to the container: release() gives the widget up, and
      // manage() makes the column delete it.
      column->pack_start(*Gtk::manage(log.release()), Gtk::PACK_SHRINK);
    }
  }
  card_.set_name("standings");
  card_.pack_start(*Gtk::make_managed<StandingsCard>(*column), Gtk::PACK_SHRINK);
  standingsRise_ = std::make_unique<RiseIn>(card_);

  entrance_ = std::make_unique<AnimationController>(scheduler_, kGameOverEntrance);
  entrance_->addListener([this] { animate(); });
  // Called once by hand so that the parts stand at the controller's starting value before its
  // first tick.
  animate();
  entrance_->forward();
  // The panel has no size yet, so wide is provisional; on_size_allocate asks for the other layout
  // if the real size needs it.
  arrange(true);
}

// The idle call and the entrance go first because their callbacks use the parts taken apart below.
GameOverPanel::~GameOverPanel() {
  rearrange_.disconnect();
  entrance_.reset();
  // The reused parts leave the layout's containers before those go.
  for (Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&head_), static_cast<Gtk::Widget*>(actionsRise_.get()),
        static_cast<Gtk::Widget*>(standingsRise_.get())})
    if (auto* parent = w->get_parent()) parent->remove(*w);
  if (layout_) remove();
}

// Derives every part's state from the controller's value alone, so it can be called at any time
// and as often as needed. It needs entrance_ and the four wrappers to exist.
void GameOverPanel::animate() {
  const double t = entrance_->value();
  trophy_.setScale(trophyScale(t));
  titleRise_->setProgress(entranceProgress(EntrancePart::title, t));
  headlineRise_->setProgress(entranceProgress(EntrancePart::headline, t));
  standingsRise_->setProgress(entranceProgress(EntrancePart::standings, t));
  actionsRise_->setProgress(entranceProgress(EntrancePart::actions, t));
}

// Takes the lasting parts out of the old layout, builds the other containers around them and
// replaces layout_. The parts are not owned by those containers, so they must leave before the old
// ones are destroyed.
void GameOverPanel::arrange(bool wide) {
  // The answers move to the new layout: the one that had the focus keeps it.
  Gtk::Widget* focused = holdsFocus(*this) ? windowFocus(*this) : nullptr;
  for (Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&head_), static_cast<Gtk::Widget*>(actionsRise_.get()),
        static_cast<Gtk::Widget*>(standingsRise_.get())})
    if (auto* parent = w->get_parent()) parent->remove(*w);
  if (layout_) remove();
  wide_ = wide;
  arranged_ = true;
  if (wide) {
    auto row = std::make_unique<RatioRow>();
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(head_, Gtk::PACK_SHRINK);
    column->pack_start(*actionsRise_, Gtk::PACK_SHRINK);
    auto* capped = Gtk::make_managed<CappedWidth>(*column, 360);
    capped->set_valign(Gtk::ALIGN_CENTER);
    capped->set_vexpand(true);
    capped->set_margin_start(16);
    capped->set_margin_end(16);
    left->pack_start(*capped, Gtk::PACK_EXPAND_WIDGET);
    auto* right = Gtk::make_managed<ScrollPanelWithHint>(
        scheduler_, *Gtk::make_managed<CappedWidth>(*standingsRise_, 460));
    // Does not own the panel. It is redirected before the assignment to layout_ destroys the old
    // tree, and with it the previous scroll panel.
    scroll_ = right;
    row->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
    layout_ = std::move(row);
  } else {
    auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // In the narrow layout the title block and the standings scroll together, while the answers
    // stay outside the scroller and so remain in view at the foot.
    auto* scrolled = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
    scrolled->pack_start(head_, Gtk::PACK_SHRINK);
    scrolled->pack_start(*standingsRise_, Gtk::PACK_SHRINK);
    scroll_ = Gtk::make_managed<ScrollPanelWithHint>(
        scheduler_, *Gtk::make_managed<CappedWidth>(*scrolled, 460));
    column->pack_start(*scroll_, Gtk::PACK_EXPAND_WIDGET);
    auto* capped = Gtk::make_managed<CappedWidth>(*actionsRise_, 460);
    capped->set_margin_start(16);
    capped->set_margin_end(16);
    capped->set_margin_bottom(16);
    capped->set_margin_top(4);
    column->pack_start(*Gtk::make_managed<FadeBand>(*capped), Gtk::PACK_SHRINK);
    layout_ = std::move(column);
  }
  add(*layout_);
  // GTK 3 widgets start hidden, so the containers just made would not appear without this.
  show_all();
  // In gtkmm, is_ancestor asks whether the widget lies inside the argument, so this confirms that
  // the answer is back in the panel before it takes the focus.
  if (focused && focused->is_ancestor(*this)) focused->grab_focus();
}

bool GameOverPanel::on_key_press_event(GdkEventKey* event) {
  // The base class comes first, so the focused button gets its keys before they are tried as page
  // keys. A key that neither uses returns false and travels on.
  if (Gtk::EventBox::on_key_press_event(event)) return true;
  return scroll_ != nullptr && scrollByPageKey(scroll_->scroller().get_vadjustment(), *event);
}

void GameOverPanel::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  const bool wide = gameOverIsWide(allocation.get_width(), allocation.get_height());
  // With a rearrangement already queued there is no need for another, since the idle call judges
  // by the size it finds then.
  if (wide == wide_ || rearrange_.connected()) return;
  // The widget tree changes outside the layout pass.
  rearrange_ = Glib::signal_idle().connect([this] {
    guardCallback("game over layout", [&] {
      // Measured again because the size may have changed since the call was queued. A window made
      // narrow and then wide again in between is left as it is.
      const bool now = gameOverIsWide(get_allocated_width(), get_allocated_height());
      if (now != wide_) arrange(now);
    });
    return false;
  });
}

bool GameOverPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("game over draw", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->set_source_rgba(0.07, 0.025, 0.035, 0.94);
    cr->paint();
    // In the wide layout the left column takes 5 / 11 of the width, so its middle is at about
    // 0.23, and the glow sits behind the trophy's column. In the narrow layout it is centred.
    auto glow =
        Cairo::RadialGradient::create(w * (wide_ ? 0.23 : 0.5), h * 0.3, 0,
                                      w * (wide_ ? 0.23 : 0.5), h * 0.3, std::max(w, h) * 0.5);
    glow->add_color_stop_rgba(0, theme.screenGradient[0].red(), theme.screenGradient[0].green(),
                              theme.screenGradient[0].blue(), 0.55);
    glow->add_color_stop_rgba(1, 0, 0, 0, 0);
    cr->set_source(glow);
    cr->paint();
  });
  return Gtk::EventBox::on_draw(cr);
}

// The two casts come first, so prompts of those types never reach decisionPanelModel. The caller
// owns the result and has to handle nullptr, which is returned for a null prompt and for one that
// has no decision model.
std::unique_ptr<Gtk::Widget> makePromptPanel(const std::shared_ptr<Prompt>& prompt,
                                             const PromptPanelContext& context) {
  if (!prompt) return nullptr;
  if (auto p = std::dynamic_pointer_cast<GameOverPrompt>(prompt))
    return std::make_unique<GameOverPanel>(p, context);
  if (auto p = std::dynamic_pointer_cast<RoundOverPrompt>(prompt))
    return std::make_unique<RoundOverPanel>(p, context);
  if (auto model = decisionPanelModel(prompt, context.shortScreen, context.seatNames))
    return std::make_unique<DecisionPanel>(std::move(*model), context);
  return nullptr;
}

}  // namespace vellisar
