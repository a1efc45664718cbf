/*
 * Reads the rules document once and shows it as a column of sections that open and close.
 * Realizing the screen creates the state, which starts the read; the end of the read and every
 * later toggle notify the screen, and refresh() then shows the spinner, the error or the list. A
 * tap or key on a header only changes the state's set of open indexes, and the notification
 * carries the new flags back through showDocument() to the tiles, their bodies and chevrons. Tiles
 * point into the state's sections, so that vector must stay as it is once they are built.
 */
#include "app/rules_screen.h"

#include <gtkmm/image.h>

#include <cmath>
#include <numbers>

#include "app/app_root.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/first_frame.h"
#include "app/panels.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/navigator.h"

namespace vellisar {

namespace {

const char* const kRulesCss =
    ".rules-screen .app-bar { padding: 8px 12px; }\n"
    ".rules-screen .app-bar-title { color: @cream; font-size: 20px; }\n"
    ".rules-screen .app-bar button, .rules-screen .app-bar button image { color: @cream; }\n"
    ".rules-screen scrolledwindow, .rules-screen viewport { background: transparent; }\n"
    ".rules-screen spinner { color: @gold; }\n"
    ".rules-title { font-family: \"Aeromatics\"; color: @gold; font-size: 17px; }\n"
    ".rules-subheading { font-family: \"Aeromatics\"; color: @gold; font-size: 15px; }\n"
    ".rules-text { color: @cream; font-size: 15px; }\n"
    ".rules-bullet { color: @gold; font-size: 15px; }\n"
    ".rules-value { color: @gold; font-size: 15px; }\n"
    ".rules-error { color: @muted; font-size: 16px; }\n"
    // The focus ring inside the header, along the panel's rounded edge.
    ".rules-header { outline-offset: -6px; -gtk-outline-radius: 14px; }\n";

Gtk::Label* textLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_line_wrap(true);
  // A word longer than the line is broken inside, so it cannot force the column wider than the
  // window; the scroller has no horizontal scrolling to make up for that.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_max_width_chars(1);  // the width comes from the column, not the text
  label->set_hexpand(true);
  label->get_style_context()->add_class(cssClass);
  return label;
}

}  // namespace

RulesScreenState::RulesScreenState(const AssetStore& assets, const std::string& languageCode) {
  // tasks_ is the last member, so it is destroyed before the fields that await() writes.
  tasks_.spawn(await(loadRulesDocument(assets, languageCode)));
}

// Turns any exception from the read into the failed phase. The phase becomes loaded only after the
// sections are stored, and notify() stands outside the try so that a listener's exception is not
// taken for a failed read.
Task<void> RulesScreenState::await(Future<std::vector<RulesSection>> document) {
  try {
    sections_ = co_await document;
    phase_ = Phase::loaded;
  } catch (...) {
    phase_ = Phase::failed;  // nothing is logged: the screen says it
  }
  notify();
}

void RulesScreenState::toggle(int index) {
  // erase() returns how many it removed, so 0 means the section was closed. With {0, 2} open,
  // toggle(2) leaves {0}, and toggle(1) then gives {0, 1}. The index is not checked against the
  // sections.
  if (!open_.erase(index)) open_.insert(index);
  notify();
}

// The widgets come back managed and not yet shown: the container they are packed into owns them,
// and RulesBodyClip::setOpen() shows them with the rest of the body. The lambda names its return
// type because std::visit needs the same one for each alternative. The last branch takes whatever
// the others do not name and needs rows of pairs.
Gtk::Widget* makeRulesBlockView(const RulesBlock& block) {
  return std::visit(
      [](const auto& b) -> Gtk::Widget* {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, RulesSubheading>) {
          auto* label = textLabel(b.text, "rules-subheading");
          label->set_margin_top(4);
          return label;
        } else if constexpr (std::is_same_v<T, RulesParagraph>) {
          return textLabel(b.text, "rules-text");
        } else if constexpr (std::is_same_v<T, RulesBulletList>) {
          auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
          for (const std::string& item : b.items) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* dot = Gtk::make_managed<Gtk::Label>("\u2022");
            // Keeps the bullet beside the first line when the item wraps over several.
            dot->set_valign(Gtk::ALIGN_START);
            dot->get_style_context()->add_class("rules-bullet");
            line->pack_start(*dot, Gtk::PACK_SHRINK);
            line->pack_start(*textLabel(item, "rules-text"), Gtk::PACK_EXPAND_WIDGET);
            list->pack_start(*line, Gtk::PACK_SHRINK);
          }
          return list;
        } else {
          auto* table = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
          for (const auto& [left, right] : b.rows) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            line->pack_start(*textLabel(left, "rules-text"), Gtk::PACK_EXPAND_WIDGET);
            // The value does not wrap and keeps its natural width at the right edge; the text on
            // the left wraps in what remains.
            auto* value = Gtk::make_managed<Gtk::Label>(right);
            value->set_xalign(1);
            value->set_valign(Gtk::ALIGN_START);
            value->get_style_context()->add_class("rules-value");
            line->pack_start(*value, Gtk::PACK_SHRINK);
            table->pack_start(*line, Gtk::PACK_SHRINK);
          }
          return table;
        }
      },
      block);
}

// RulesBodyClip

RulesBodyClip::RulesBodyClip(std::function<Gtk::Widget*()> build)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), build_(std::move(build)) {}

void RulesBodyClip::on_realize() {
  Gtk::Box::on_realize();
  ensureAnimation();
}

void RulesBodyClip::ensureAnimation() {
  // A widget can be realized more than once; the first controller is kept, with its value and
  // listeners.
  if (animation_) return;
  animation_ = std::make_unique<AnimationController>(schedulerOf(*this), kDuration);
  // Set before the listeners are attached, so taking over the state recorded so far neither queues
  // a resize nor hides the content.
  animation_->setValue(open_ ? 1 : 0);
  animation_->addListener([this] { queue_resize(); });
  animation_->setStatusListener([this](AnimationController::Status status) {
    // A closed body drops out of the focus chain and the accessibility tree.
    if (status == AnimationController::Status::dismissed && content_) content_->hide();
  });
}

void RulesBodyClip::setOpen(bool open, bool animate) {
  // The content is built once and kept, so opening again reuses the same widgets.
  if (open && !content_ && build_) {
    content_ = build_();
    pack_start(*content_, Gtk::PACK_SHRINK);
  }
  // Hidden content measures as 0, so it must be shown before the height can grow. On an animated
  // close it stays visible until the run ends and the status listener hides it.
  if (open && content_) content_->show_all();
  // One toggle calls this for all tiles. Those whose state did not change stop here, so a run in
  // progress is not started again.
  if (open == open_ && animation_) return;
  open_ = open;
  if (!animation_ && get_realized()) ensureAnimation();
  if (!animation_) return;  // set again when realized
  if (!animate) {
    animation_->setValue(open ? 1 : 0);
    // The jump hides the content itself and does not depend on the status listener being called.
    if (!open && content_) content_->hide();
  } else if (open) {
    animation_->forward();
  } else {
    animation_->reverse();
  }
  queue_resize();
}

// Halfway through the run, at t = 0.5, the curve gives about 0.875. Opening shows that share,
// while closing shows 1 - 0.875 = 0.125, so a body of 200 px is 175 px tall in the first case and
// 25 px in the second. At t = 0 and t = 1 both directions agree.
double RulesBodyClip::share() const {
  if (!animation_) return open_ ? 1 : 0;
  const double t = animation_->value();
  // The curve eases out in both directions: closing runs it backwards from the top.
  return animation_->status() == AnimationController::Status::reverse ? 1 - kCurve.transform(1 - t)
                                                                      : kCurve.transform(t);
}

Gtk::SizeRequestMode RulesBodyClip::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// Answers a request made without a width by measuring at the minimum width, where wrapped text is
// tallest.
void RulesBodyClip::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0, naturalWidth = 0;
  get_preferred_width_vfunc(width, naturalWidth);
  get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void RulesBodyClip::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                         int& natural) const {
  minimum = natural = 0;
  if (!content_ || !content_->get_visible()) return;
  int childMinimum = 0, childNatural = 0;
  content_->get_preferred_height_for_width(width, childMinimum, childNatural);
  // Minimum and natural are equal, so the parent has no range to choose from: a child of 200 px at
  // a share of 0.875 asks for exactly 175.
  natural = minimum = static_cast<int>(std::lround(share() * childNatural));
}

void RulesBodyClip::on_size_allocate(Gtk::Allocation& allocation) {
  // The base handler is not called, because a Box would fit the child into the reduced height.
  // Only this widget's own rectangle is stored here, and the child is placed below.
  set_allocation(allocation);
  if (!content_ || !content_->get_visible()) return;
  int childMinimum = 0, childNatural = 0;
  content_->get_preferred_height_for_width(allocation.get_width(), childMinimum, childNatural);
  // The child gets its full height at every step, so its text keeps the same layout while the
  // visible part grows or shrinks.
  Gtk::Allocation child(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                        std::max(childMinimum, childNatural));
  content_->size_allocate(child);
  // The child reaches below the body; the clip keeps its ink inside.
  set_clip(allocation);
}

// The context's origin is the body's own top left corner, hence the rectangle at 0, 0. The base
// handler is left out, since it would draw the child again, and restore() ends the clip for
// whatever is drawn next.
bool RulesBodyClip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->clip();
  if (content_ && content_->get_visible()) propagate_draw(*content_, cr);
  cr->restore();
  return true;
}

// RulesChevron

RulesChevron::RulesChevron() { set_size_request(26, 26); }

void RulesChevron::on_realize() {
  Gtk::DrawingArea::on_realize();
  if (animation_) return;
  animation_ = std::make_unique<AnimationController>(schedulerOf(*this), RulesBodyClip::kDuration);
  animation_->setValue(open_ ? 1 : 0);
  // The size request is fixed, so a step needs a redraw but no new layout.
  animation_->addListener([this] { queue_draw(); });
}

void RulesChevron::setOpen(bool open, bool animate) {
  if (open == open_) return;
  open_ = open;
  // Before realize only open_ is recorded; on_realize() starts the animation's value from it.
  if (!animation_) return;
  if (!animate) {
    animation_->setValue(open ? 1 : 0);
  } else if (open) {
    animation_->forward();
  } else {
    animation_->reverse();
  }
  queue_draw();
}

double RulesChevron::turn() const { return animation_ ? animation_->value() : (open_ ? 1 : 0); }

bool RulesChevron::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("rules chevron", [&] {
    const ThemeColour& muted = AppTheme::of(*this).muted;
    const double w = get_allocated_width(), h = get_allocated_height();
    // Moving the origin to the centre first makes the rotation turn the chevron about its own
    // middle.
    cr->translate(w / 2, h / 2);
    // Cairo's positive angles run clockwise on screen: at 0 the tip points down, at 0.5 it points
    // left, and at 1 it points up.
    cr->rotate(turn() * std::numbers::pi);
    // The coordinates are drawn for a square of 26 and scaled by the shorter side, so a box of 52
    // by 26 still gives s = 1 and the shape is not stretched.
    const double s = std::min(w, h) / 26.0;
    cr->move_to(-6.5 * s, -3.25 * s);
    cr->line_to(0, 3.25 * s);
    cr->line_to(6.5 * s, -3.25 * s);
    cr->set_source_rgba(muted.red(), muted.green(), muted.blue(), muted.alpha());
    cr->set_line_width(2.2 * s);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  });
  return true;
}

// RulesSectionTile

RulesSectionTile::RulesSectionTile(const RulesSection& section, bool open,
                                   std::function<void()> onToggle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  // Such a section has nothing to open: body_ and chevron_ stay null, opens() is false, setOpen()
  // does nothing and onToggle is dropped.
  if (section.blocks.empty()) {
    auto* header = Gtk::make_managed<SectionHeader>(section.title);
    header_ = header;
    pack_start(*header, Gtk::PACK_SHRINK);
    return;
  }
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* tap = Gtk::make_managed<Gtk::EventBox>();
  tap->set_name("rules-section-header");
  tap->set_visible_window(false);
  // Puts the box's input window over the title and the chevron, so a tap on either reaches the
  // release handler below.
  tap->set_above_child(true);
  tap->get_style_context()->add_class("rules-header");
  tap->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // A button to the keyboard too: Return or Space toggles it as a tap does.
  pressableByKeys(*tap, "rules section toggle", onToggle);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_margin_start(18);
  row->set_margin_end(14);
  row->set_margin_top(14);
  row->set_margin_bottom(14);
  auto* title = textLabel(section.title, "rules-title");
  row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  chevron_ = Gtk::make_managed<RulesChevron>();
  chevron_->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*chevron_, Gtk::PACK_SHRINK);
  tap->add(*row);
  tap->signal_button_release_event().connect([onToggle](GdkEventButton* event) {
    // Only the primary button toggles, but the release of any button is consumed.
    if (event->button == 1) guardCallback("rules section toggle", onToggle);
    return true;
  });
  header_ = tap;
  column->pack_start(*tap, Gtk::PACK_SHRINK);

  // Only the address is kept, and it is read when the section first opens, possibly long after
  // this constructor. The section must outlive the tile and stay where it is.
  const std::vector<RulesBlock>* blocks = &section.blocks;
  body_ = Gtk::make_managed<RulesBodyClip>([blocks] {
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    stack->set_margin_start(18);
    stack->set_margin_end(18);
    stack->set_margin_bottom(18);
    for (const RulesBlock& block : *blocks) {
      stack->pack_start(*makeRulesBlockView(block), Gtk::PACK_SHRINK);
    }
    return stack;
  });
  body_->set_name("rules-section-body");
  column->pack_start(*body_, Gtk::PACK_SHRINK);
  auto* panel = Gtk::make_managed<Panel>(*column);
  pack_start(*panel, Gtk::PACK_SHRINK);
  // Nothing is realized yet, so this records the starting state, and for an open section it also
  // builds the content.
  body_->setOpen(open, false);
  chevron_->setOpen(open, false);
}

void RulesSectionTile::setOpen(bool open) {
  // The body and the chevron are created together, so one check covers both.
  if (!body_) return;
  body_->setOpen(open);
  chevron_->setOpen(open);
}

// RulesScreen

RulesScreen::RulesScreen(const AssetStore& assets, SettingsStore& settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), assets_(assets), settings_(settings) {
  addThemeCss(kRulesCss);
  set_name("page/rules");
  get_style_context()->add_class("screen");
  get_style_context()->add_class("rules-screen");
  bar_.get_style_context()->add_class("app-bar");
  back_.set_name("rules-back");
  back_.set_relief(Gtk::RELIEF_NONE);
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_image(*arrow);
  back_.signal_clicked().connect([this] {
    guardCallback("rules back", [&] {
      // Outside a navigator the arrow does nothing.
      if (Navigator* navigator = Navigator::of(*this)) navigator->pop();
    });
  });
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("app-bar-title");
  bar_.pack_start(back_, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);

  spinner_.set_size_request(36, 36);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  error_.set_name("rules-error");
  error_.set_justify(Gtk::JUSTIFY_CENTER);
  error_.set_line_wrap(true);
  error_.set_halign(Gtk::ALIGN_CENTER);
  error_.set_valign(Gtk::ALIGN_CENTER);
  error_.get_style_context()->add_class("rules-error");
  // With no horizontal scrolling the list is held to the viewport's width, which is what makes the
  // labels wrap.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The headers take the focus; the scroller itself would be a stop that shows nothing.
  scroller_.set_can_focus(false);
  list_.set_name("rules-list");
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(8);
  list_.set_margin_bottom(24);
  scroller_.add(list_);
  // On a wide window the paragraphs keep a readable length, centred, as the settings' rows do.
  keepReadableWidth(list_);
  body_.add(spinner_, "pending");
  body_.add(error_, "failed");
  body_.add(scroller_, "loaded");
  body_.set_vexpand(true);
  page_.pack_start(bar_, Gtk::PACK_SHRINK);
  page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  auto* background = Gtk::make_managed<ScreenBackground>(page_);
  pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // A GtkStack switches only to a child that is itself visible, so this follows show_all().
  body_.set_visible_child("pending");
}

RulesScreen::~RulesScreen() {
  // A screen that was never realized has no state and no listener.
  if (state_) state_->removeListener(listener_);
}

void RulesScreen::applyTexts() {
  const AppStrings strings = AppStrings::of(screenContextOf(*this));
  title_.set_text(strings.menuHelp());
  error_.set_text(strings.rulesUnavailable());
}

void RulesScreen::on_realize() {
  Gtk::Box::on_realize();
  // Realizing again keeps the state, so the document is not read twice and the open sections stay
  // open.
  if (state_) return;
  applyTexts();
  state_ = std::make_unique<RulesScreenState>(assets_,
                                              currentAppLocale(settings_.language()).languageCode);
  listener_ = state_->addListener([this] { guardCallback("rules refresh", [&] { refresh(); }); });
  // Shows the current phase at once, which also covers a read that finished before the listener
  // was added.
  refresh();
}

bool RulesScreen::on_key_press_event(GdkEventKey* event) {
  // The focused widget and its parents come first; the page keys scroll only what they left
  // unused, and only while the list is shown.
  if (Gtk::Box::on_key_press_event(event)) return true;
  // From anywhere on the page, the back arrow included.
  return body_.get_visible_child() == &scroller_ &&
         scrollByPageKey(scroller_.get_vadjustment(), *event);
}

// Gives null for an index out of range, and for every index until the document has loaded.
RulesSectionTile* RulesScreen::tile(int index) {
  return index >= 0 && index < static_cast<int>(tiles_.size()) ? tiles_[index] : nullptr;
}

void RulesScreen::refresh() {
  switch (state_->phase()) {
    case RulesScreenState::Phase::pending:
      spinner_.start();
      body_.set_visible_child("pending");
      return;
    case RulesScreenState::Phase::failed:
      spinner_.stop();
      body_.set_visible_child("failed");
      return;
    case RulesScreenState::Phase::loaded:
      spinner_.stop();
      // The list is filled before the stack turns to it, so an empty page is not shown in between.
      showDocument();
      body_.set_visible_child("loaded");
      return;
  }
}

// The first call builds one tile for each section, in order, so a tile's position is also its
// index in the state. Later calls only pass on the open flags, and the tiles that changed animate.
void RulesScreen::showDocument() {
  if (!listBuilt_) {
    listBuilt_ = true;
    const auto& sections = state_->sections();
    for (int i = 0; i < static_cast<int>(sections.size()); ++i) {
      auto* tile = Gtk::make_managed<RulesSectionTile>(sections[i], state_->isOpen(i),
                                                       [this, i] { state_->toggle(i); });
      tile->set_name("rules-section-" + std::to_string(i));
      tiles_.push_back(tile);
      list_.pack_start(*tile, Gtk::PACK_SHRINK);
      // The screen's own show_all() ran before these tiles existed.
      tile->show_all();
      if (RulesBodyClip* body = tile->body()) body->setOpen(state_->isOpen(i), false);
    }
    return;
  }
  for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) tiles_[i]->setOpen(state_->isOpen(i));
}

const AssetStore& bundleAssets() {
  // Chosen at the first call and kept for the life of the process; a binding set later has no
  // effect.
  static const AssetStore store = [] {
    if (UiBinding* binding = uiBinding()) return AssetStore(binding->assetsDirectory());
    std::error_code ec;
    // With the error_code overload a failed read gives an empty path instead of throwing, and the
    // store is then the relative path data/assets. A program at /opt/app/run would use
    // /opt/app/data/assets.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return AssetStore(exe.parent_path() / "data" / "assets");
  }();
  return store;
}

}  // namespace vellisar
