#include "app/settings_scaffold.h"

#include <gtkmm/image.h>

#include <algorithm>

#include "app/app_theme.h"
#include "app/panels.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/navigator.h"

namespace vellisar {

namespace {

const char* const kScaffoldCss =
    ".app-bar { padding: 8px 12px; }\n"
    ".app-bar-title { color: @cream; font-size: 20px; }\n"
    ".app-bar button { color: @cream; }\n"
    ".app-bar button image { color: @cream; }\n"
    ".settings-scaffold scrolledwindow, .settings-scaffold viewport { background: transparent; }\n";

// Room kept above and below a focused row, so that it never sits against the edge and a
// drop-down has space to open.
constexpr double kFocusMargin = 24;

// The name a builder gave `widget`; empty when it has only its type's.
std::string givenName(Gtk::Widget& widget) {
  std::string name = widget.get_name();
  return name == G_OBJECT_TYPE_NAME(widget.gobj()) ? std::string() : name;
}

Gtk::Widget* findNamed(Gtk::Widget& widget, const std::string& name) {
  if (givenName(widget) == name) return &widget;
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (container == nullptr) return nullptr;
  for (Gtk::Widget* child : container->get_children()) {
    if (Gtk::Widget* found = findNamed(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

SettingsScaffold::SettingsScaffold(const std::string& title, Notifier& listenable, Builder builder,
                                   int bottomInset)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      listenable_(listenable),
      builder_(std::move(builder)),
      bottomInset_(bottomInset) {
  addThemeCss(kScaffoldCss);
  get_style_context()->add_class("settings-scaffold");
  bar_.get_style_context()->add_class("app-bar");
  back_.set_name("scaffold-back");
  back_.set_relief(Gtk::RELIEF_NONE);
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_image(*arrow);
  back_.signal_clicked().connect([this] {
    guardCallback("settings back", [&] {
      if (Navigator* navigator = Navigator::of(*this)) navigator->pop();
    });
  });
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("app-bar-title");
  bar_.pack_start(back_, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  list_.set_margin_bottom(bottomInset_);
  scroller_.add(list_);
  // A row that takes the focus below the fold (or above it) scrolls into view.
  list_.signal_set_focus_child().connect([this](Gtk::Widget* child) {
    if (child != nullptr) guardCallback("settings focus", [&] { scrollToFocus(); });
  });
  list_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (!scrollPending_) return;
    scrollPending_ = false;
    guardCallback("settings focus", [&] {
      scroller_.get_vadjustment()->set_value(keptScroll_);
      if (holdsFocus(list_)) scrollToFocus();
    });
  });
  page_.pack_start(bar_, Gtk::PACK_SHRINK);
  page_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  auto* background = Gtk::make_managed<ScreenBackground>(page_);
  pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
  rebuild();
  show_all();
}

SettingsScaffold::~SettingsScaffold() = default;

void SettingsScaffold::on_realize() {
  Gtk::Box::on_realize();
  if (binding_) return;
  binding_ = std::make_unique<RefreshBinding>(schedulerOf(*this), [this] { rebuild(); });
  binding_->listenTo(listenable_);
}

bool SettingsScaffold::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  // From anywhere on the page, the back arrow included: the list scrolls as a GTK list does.
  return scrollByPageKey(scroller_.get_vadjustment(), *event);
}

void SettingsScaffold::setTitle(const std::string& title) {
  if (title_.get_text() != title) title_.set_text(title);
}

void SettingsScaffold::scrollToFocus() {
  // Down the containers' focus children: the window learns of a new focus only after them.
  Gtk::Widget* focus = list_.get_focus_child();
  while (auto* container = dynamic_cast<Gtk::Container*>(focus)) {
    Gtk::Widget* inner = container->get_focus_child();
    if (inner == nullptr) break;
    focus = inner;
  }
  if (focus == nullptr) return;
  Gtk::Widget* row = SettingsSection::rowOf(*focus);
  if (row == nullptr) row = focus;
  int x = 0, y = 0;
  if (!row->translate_coordinates(list_, 0, 0, x, y)) return;
  const double top = list_.get_allocation().get_y() + y;
  scroller_.get_vadjustment()->clamp_page(top - kFocusMargin,
                                          top + row->get_allocated_height() + kFocusMargin);
}

void SettingsScaffold::rebuild() {
  // The control that had the focus goes with its list; its namesake in the new one takes it.
  std::string focused;
  if (holdsFocus(list_)) {
    for (Gtk::Widget* w = windowFocus(list_); w != &list_ && focused.empty(); w = w->get_parent())
      focused = givenName(*w);
  }
  keptScroll_ = scroller_.get_vadjustment()->get_value();
  scrollPending_ = true;
  for (Gtk::Widget* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  ++builds_;
  if (!builder_) return;
  for (Gtk::Widget* section : builder_()) {
    list_.pack_start(*section, Gtk::PACK_SHRINK);
    section->show();
  }
  if (focused.empty()) return;
  if (Gtk::Widget* again = findNamed(list_, focused)) {
    if (again->get_can_focus()) {
      again->grab_focus();
    } else {
      focusFirstControl(*again);
    }
  }
}

}  // namespace vellisar
