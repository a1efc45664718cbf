/*
 * Draws the menu's title and lays out the menu page, whose actions live in MenuScreenState. Clicks
 * go to the state; its change notices, like those of the settings, schedule a refresh that
 * rewrites the texts and rearranges the entries. That link is made on first realizing, followed by
 * one refresh at once. The allocated height picks between one column and two, and the grid is
 * refilled when that choice or the list of entries differs from what is placed. At the end the
 * links to the state have to be cut before the state goes, which unmount does.
 */
#include "app/menu_screen.h"

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/app_root.h"
#include "app/app_theme.h"
#include "app/external_links.h"
#include "app/menu_links.h"
#include "app/panels.h"
#include "app/screen_host.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {

namespace {

constexpr int kColumnWidth = 320;
constexpr int kWideWidth = 620;
constexpr int kWideEntryWidth = 270;
constexpr int kSideSpace = 24;
constexpr ThemeColour kHelpIconColour{0x4A, 0x44, 0x40};

const char* const kMenuCss = ".menu-links { color: @muted; }\n";

// Gives runEntry a task to return when the state has gone, so its caller has something to await
// either way.
Task<void> noStep() { co_return; }

UiTextEntry labelOf(MenuEntryKind kind) {
  switch (kind) {
    case MenuEntryKind::resume:
      return UiTextEntry::menuContinue;
    case MenuEntryKind::leaveOnlineGame:
      return UiTextEntry::menuLeaveOnlineGame;
    case MenuEntryKind::newGame:
      return UiTextEntry::menuNewGame;
    case MenuEntryKind::playOnline:
      return UiTextEntry::menuPlayOnline;
    case MenuEntryKind::settings:
      return UiTextEntry::menuSettings;
  }
  return UiTextEntry::menuSettings;
}

const char* testIdOf(MenuEntryKind kind) {
  switch (kind) {
    case MenuEntryKind::resume:
      return "menu-resume";
    case MenuEntryKind::leaveOnlineGame:
      return "menu-leave-online";
    case MenuEntryKind::newGame:
      return "menu-new-game";
    case MenuEntryKind::playOnline:
      return "menu-play-online";
    case MenuEntryKind::settings:
      return "menu-settings";
  }
  return "";
}

// An empty path or a file that can't be read gives a null pointer, which on_draw tests before it
// paints the logo.
Glib::RefPtr<Gdk::Pixbuf> loadLogo(const std::filesystem::path& path) {
  if (path.empty()) return {};
  try {
    return Gdk::Pixbuf::create_from_file(path.string());
  } catch (const Glib::Error&) {
    return {};  // no logo: the circle stays empty
  }
}

}  // namespace

MenuTitle::MenuTitle(const std::filesystem::path& logo) : logo_(loadLogo(logo)) {
  set_name("menu-title");
  updateRequest();
}

void MenuTitle::setSize(double size) {
  // refresh() calls this each time with the current size; stopping here spares a new layout when
  // nothing has changed.
  if (size == size_) return;
  size_ = size;
  updateRequest();
}

void MenuTitle::setName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  updateRequest();
  // The requested height depends on the size alone, so a new name may leave the allocation as it
  // was; the redraw is asked for separately.
  queue_draw();
}

void MenuTitle::updateRequest() {
  // The height is that of the circle, rounded up so it isn't cut: size 30 asks for 54, size 24
  // gives 43.2 and asks for 44. The width of -1 sets no minimum.
  set_size_request(-1, static_cast<int>(std::ceil(1.8 * size_)));
  queue_resize();
}

bool MenuTitle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("menu title", [&] {
    const AppTheme& theme = AppTheme::of(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    const double d = 1.8 * size_, gap = 0.5 * size_;

    auto layout = create_pango_layout(name_);
    Pango::FontDescription font;
    font.set_family(std::string(theme.displayFont));
    font.set_weight(Pango::WEIGHT_BOLD);
    // An absolute size is in device units times PANGO_SCALE, so size_ counts in the same units as
    // the circle and not in points.
    font.set_absolute_size(size_ * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // What the circle and gap leave for the name. At size 30 and width 320 that is 320 - 54 - 15 =
    // 251, so a name 300 wide is drawn at 251/300, about 0.84; a shorter name keeps scale 1. The
    // floor of 1 keeps the scale above zero in a very narrow widget.
    const double room = std::max(1.0, w - d - gap);
    const double scale = tw > room ? room / tw : 1.0;
    // The whole title is centred: the circle, the gap, the (scaled) name.
    const double total = d + gap + tw * scale;
    // When the title is wider than the widget it starts at the left edge instead of at a negative
    // position.
    const double x0 = std::max(0.0, (w - total) / 2);
    const double cy = h / 2;

    // The logo's disc: a gold ring round a dark face, the logo fitted inside.
    const double r = d / 2;
    cr->arc(x0 + r, cy, r, 0, 2 * M_PI);
    cr->set_source_rgb(theme.darkFill.red(), theme.darkFill.green(), theme.darkFill.blue());
    // The path is kept after filling because the ring is stroked along the same circle.
    cr->fill_preserve();
    cr->set_line_width(std::max(1.5, size_ / 12));
    cr->set_source_rgb(theme.gold.red(), theme.gold.green(), theme.gold.blue());
    cr->stroke();
    if (logo_) {
      const double inner = d * 0.8;
      // The longer side decides, so the logo keeps its proportions: at size 30 the inner side is
      // 43.2, and a logo of 512 by 256 is drawn 43.2 by 21.6.
      const double fit = inner / std::max(logo_->get_width(), logo_->get_height());
      cr->save();
      // Clips to the inner edge of the ring, half a line width in, so the logo's corners can't
      // cover the gold. The surrounding save and restore drop the clip and the scale again before
      // the name is drawn.
      cr->arc(x0 + r, cy, r - cr->get_line_width() / 2, 0, 2 * M_PI);
      cr->clip();
      cr->translate(x0 + r - logo_->get_width() * fit / 2, cy - logo_->get_height() * fit / 2);
      cr->scale(fit, fit);
      Gdk::Cairo::set_source_pixbuf(cr, logo_, 0, 0);
      cr->paint();
      cr->restore();
    }

    cr->save();
    // The move comes before the scaling, so the offset stays in widget units while the text and
    // its shadow shrink together.
    cr->translate(x0 + d + gap, cy - th * scale / 2);
    cr->scale(scale, scale);
    const ThemeColour& shade = theme.shadow;
    // The shadow goes first, 2 units lower, and the gold text is painted over it.
    cr->move_to(0, 2);
    cr->set_source_rgba(shade.red(), shade.green(), shade.blue(), shade.alpha());
    layout->show_in_cairo_context(cr);
    cr->move_to(0, 0);
    cr->set_source_rgb(theme.gold.red(), theme.gold.green(), theme.gold.blue());
    layout->show_in_cairo_context(cr);
    cr->restore();
  });
  return true;
}

// The base classes are initialised before the members, so settingsPage has already been moved out
// of options when title_ reads the logo; the two are separate fields, so the logo is still there.
// The button callbacks ask for state() at each click and do nothing once it is null.
MenuScreen::MenuScreen(SettingsStore& settings, SavedMatchStore& savedGames,
                       RunningGame runningGame, MenuScreenOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      PageState<MenuScreenState>(std::make_unique<PageScreenHost>(*this), settings, savedGames,
                                 runningGame, std::move(options.settingsPage)),
      settings_(settings),
      title_(options.logo),
      help_("dialog-question-symbolic", kHelpIconColour, "",
            [this] {
              if (auto* s = state()) s->openRules();
            }),
      quit_("window-close-symbolic", kAppTheme.red, "", [this] {
        if (auto* s = state()) {
          spawn(s->quit(), [](std::exception_ptr e) { reportUncaughtError(e, "quit"); });
        }
      }) {
  set_name(runningGame == RunningGame::none ? "page/" : "page-menu");
  get_style_context()->add_class("screen");

  for (size_t i = 0; i < buttons_.size(); ++i) {
    // The index is the enumerator's value, and entryButton relies on the same match. A sixth
    // MenuEntryKind therefore needs a longer buttons_ array as well as cases in labelOf and
    // testIdOf. The labels stay empty until the first refresh.
    const auto kind = static_cast<MenuEntryKind>(i);
    buttons_[i] = std::make_unique<MenuListButton>("", [this, kind] { return runEntry(kind); });
    buttons_[i]->set_name(testIdOf(kind));
  }
  help_.set_name("menu-help");
  quit_.set_name("menu-quit");

  entries_.set_halign(Gtk::ALIGN_FILL);
  iconRow_.set_halign(Gtk::ALIGN_CENTER);
  iconRow_.set_margin_top(6);
  iconRow_.pack_start(help_, Gtk::PACK_SHRINK);
  iconRow_.pack_start(quit_, Gtk::PACK_SHRINK);
  title_.set_margin_bottom(18);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  column_.pack_start(entries_, Gtk::PACK_SHRINK);
  column_.pack_start(iconRow_, Gtk::PACK_SHRINK);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_margin_start(kSideSpace);
  column_.set_margin_end(kSideSpace);
  column_.set_margin_top(kSideSpace);
  column_.set_margin_bottom(kSideSpace);
  centre_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);

  links_.set_name("menu-links");
  links_.set_halign(Gtk::ALIGN_FILL);
  links_.set_valign(Gtk::ALIGN_END);
  links_.set_margin_start(8);
  links_.set_margin_end(8);
  links_.set_margin_bottom(8);
  // Without a site the strip would only lead to dead pages.
  if (!productSite().empty()) {
    links_.pack_start(*Gtk::make_managed<MenuLinks>(settings), Gtk::PACK_EXPAND_WIDGET);
  }

  overlay_.add(centre_);
  overlay_.add_overlay(links_);
  // The strip lies in a layer above the entries; with pass-through, pointer events on its bare
  // parts reach what is beneath.
  overlay_.set_overlay_pass_through(links_, true);
  // The entries first, the footer links last: GTK would start with the overlay's layer.
  setTabOrder(overlay_, {&centre_, &links_});
  auto* background = Gtk::make_managed<ScreenBackground>(overlay_);
  pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Starting before the page listens loses nothing: startRefreshing ends with a refresh that reads
  // whatever the state holds by then.
  if (auto* s = state()) s->start();
}

// The binding goes first so that no refresh runs on a half-destroyed page. The entry buttons
// belong to buttons_, not to the grid, and are taken out while both still exist.
MenuScreen::~MenuScreen() {
  binding_.reset();
  unmount();
  for (Gtk::Widget* child : entries_.get_children()) entries_.remove(*child);
}

MenuListButton& MenuScreen::entryButton(MenuEntryKind kind) {
  return *buttons_[static_cast<size_t>(kind)];
}

Task<void> MenuScreen::runEntry(MenuEntryKind kind) {
  if (auto* s = state()) return s->run(kind);
  return noStep();
}

// Runs both on leaving the page and from the destructor. Clearing stateListener_ makes the second
// run skip the removal, and the listener is removed while the state can still be reached, before
// the base class unmounts.
void MenuScreen::unmount() {
  if (auto* s = state(); s != nullptr && stateListener_)
    s->changed().removeListener(*stateListener_);
  stateListener_.reset();
  PageState::unmount();
}

void MenuScreen::handleBack() {
  if (auto* s = state()) s->back();
}

void MenuScreen::on_realize() {
  Gtk::Box::on_realize();
  // A widget can be realized again after being unrealized; the existing binding and listener are
  // then kept, not doubled.
  if (binding_) return;
  guardCallback("menu screen", [&] { startRefreshing(); });
}

void MenuScreen::startRefreshing() {
  binding_ = std::make_unique<RefreshBinding>(schedulerOf(*this), [this] { refresh(); });
  binding_->listenTo(settings_);
  // Not through the binding: the state goes first, when the page leaves the navigator.
  if (auto* s = state()) {
    // The destructor drops the binding before it removes this listener, so the binding is tested
    // at each notice.
    stateListener_ = s->changed().addListener([this] {
      if (binding_) binding_->scheduleRefresh();
    });
  }
  refresh();
}

void MenuScreen::on_size_allocate(Gtk::Allocation& allocation) {
  // A height of 519 gives the wide layout and 520 the single column. wide_ holds what the height
  // asks for, wideShown_ what the grid currently shows; refresh() compares them.
  const bool wide = allocation.get_height() < kTallHeight;
  if (wide != wide_) {
    wide_ = wide;
    // Not inside the allocation: the entries move on the next turn.
    if (binding_) binding_->scheduleRefresh();
  }
  Gtk::Box::on_size_allocate(allocation);
}

// Texts are set on each run, so a changed language reaches buttons that aren't moved. The grid is
// rebuilt just when the entries or the layout differ from those last placed.
void MenuScreen::refresh() {
  MenuScreenState* s = state();
  if (s == nullptr) return;
  const UiTextTable& texts = uiTexts(screenContextOf(*this));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setLabel(texts[labelOf(static_cast<MenuEntryKind>(i))]);
  }
  help_.set_tooltip_text(texts[UiTextEntry::menuRulesTooltip]);
  quit_.set_tooltip_text(texts[UiTextEntry::menuQuitTooltip]);
  title_.setName(AppStrings::current().aboutAppName());
  title_.setSize(wide_ ? 24 : 30);
  const auto entries = s->entries();
  if (entries != placed_ || wide_ != wideShown_) {
    placed_ = entries;
    wideShown_ = wide_;
    placeEntries();
  }
}

void MenuScreen::placeEntries() {
  for (Gtk::Widget* child : entries_.get_children()) entries_.remove(*child);
  if (wide_) {
    entries_.set_column_spacing(16);
    entries_.set_row_spacing(10);
    // Two entries of 270 and the spacing of 16 make 556, which is below the limit of 620 and so is
    // the width used.
    column_.set_size_request(std::min(kWideWidth, 2 * kWideEntryWidth + 16), -1);
  } else {
    entries_.set_column_spacing(0);
    entries_.set_row_spacing(12);
    column_.set_size_request(kColumnWidth, -1);
  }
  entries_.set_margin_bottom(12);
  const int perLine = wide_ ? 2 : 1;
  const int count = static_cast<int>(placed_.size());
  for (int i = 0; i < count; ++i) {
    MenuListButton& button = entryButton(placed_[i]);
    int width = 0, height = 0;
    // The button's own requested height is read back so that setting the width leaves it alone.
    button.get_size_request(width, height);
    button.set_size_request(wide_ ? kWideEntryWidth : -1, height);
    button.set_hexpand(!wide_);
    const int line = i / perLine;
    int col = i % perLine;
    // A last line of one sits in the middle of the two columns.
    if (wide_ && col == 0 && i == count - 1) {
      button.set_halign(Gtk::ALIGN_CENTER);
      entries_.attach(button, 0, line, 2, 1);
      button.show();
      continue;
    }
    button.set_halign(Gtk::ALIGN_FILL);
    entries_.attach(button, col, line, 1, 1);
    button.show();
  }
  entries_.set_halign(wide_ ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
}

Route::Builder inGameMenuPage(SettingsStore& settings, SavedMatchStore& savedGames,
                              MenuScreenOptions options) {
  // The stores are captured by reference and must outlive the builder. The options are held by
  // value and copied for each page, so the builder can be called more than once.
  return [&settings, &savedGames, options] {
    return std::make_shared<MenuScreen>(settings, savedGames, RunningGame::singlePlayer, options);
  };
}

}  // namespace vellisar
