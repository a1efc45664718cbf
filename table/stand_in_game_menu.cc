/*
 * Builds a small centred page with two buttons, each of which closes the page by popping the
 * navigator with that button's outcome.
 */
#include "table/stand_in_game_menu.h"

#include <gtkmm/box.h>

#include "app/buttons.h"
#include "app/table_screen_state.h"
#include "l10n/ui_text_table.h"
#include "table/seat_names.h"

namespace vellisar {

Route::Builder standInGameMenu(SettingsStore& settings) {
  // The settings are captured by reference and must outlive the builder. The locale is read on
  // each build, so a reopened menu follows a changed language.
  return [&settings] {
    auto page = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    page->set_name("page/menu");
    page->get_style_context()->add_class("screen");
    page->set_halign(Gtk::ALIGN_CENTER);
    page->set_valign(Gtk::ALIGN_CENTER);
    page->set_size_request(320, -1);
    const UiTextTable& texts = uiTextsForLocale(currentAppLocale(settings));
    // The handlers hold a plain pointer because the page owns its buttons; a shared pointer here
    // would keep the page alive through its own children.
    Gtk::Box* box = page.get();
    auto add = [box](const std::string& label, TableMenuOutcome outcome) {
      auto* button = Gtk::make_managed<MenuListButton>(label, [box, outcome]() -> Task<void> {
        if (Navigator* navigator = Navigator::of(*box)) navigator->pop(outcome);
        co_return;
      });
      box->pack_start(*button, Gtk::PACK_SHRINK);
    };
    add(texts[UiTextEntry::menuContinue], TableMenuOutcome::resume);
    add(texts[UiTextEntry::menuNewGame], TableMenuOutcome::newGame);
    page->show_all();
    return page;
  };
}

}  // namespace vellisar
