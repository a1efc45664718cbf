/*
 * Builds the strip of two underlined text links at the foot of the main menu. A click runs the
 * callback given to its link, which opens the legal notice or the website through
 * openExternalLink. The website address is worked out at the click from the language setting and
 * the preferred locales, so nothing has to be updated when the setting changes. The website label
 * is set again on realizing and on a root rebuild.
 */
#include "app/menu_links.h"

#include <glibmm/markup.h>

#include "app/app_root.h"
#include "app/app_theme.h"
#include "app/external_links.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"

namespace vellisar {

namespace {

const char* const kMenuLinksCss =
    ".menu-link { padding: 6px 10px; min-height: 0; min-width: 0; border-radius: 8px; }\n"
    ".menu-link label { color: #9A9A9A; font-size: 12px; }\n"
    ".menu-link:hover { background: rgba(255,255,255,0.06); }\n"
    ".menu-link-bar { color: #7A7A7A; font-size: 12px; }\n";

}  // namespace

MenuLinkButton::MenuLinkButton(const std::string& label, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  addThemeCss(kMenuLinksCss);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("menu-link");
  setLabel(label);
  add(label_);
}

void MenuLinkButton::setLabel(const std::string& label) {
  // The label becomes Pango markup, so its text is escaped first: "A & B" has to arrive as "A
  // &amp; B" or the markup would not parse.
  label_.set_markup("<u>" + Glib::Markup::escape_text(label) + "</u>");
}

void MenuLinkButton::on_clicked() {
  guardCallback("menu link", [&] {
    if (onTap_) onTap_();
  });
}

MenuLinks::MenuLinks(SettingsStore& settings, PreferredLocales preferredLocales)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      settings_(settings),
      preferredLocales_(std::move(preferredLocales)),
      impressum_("Impressum", [] { (void)openExternalLink(legalNoticePage()); }),
      website_("Website", [this] { (void)openExternalLink(websiteAddress()); }) {
  set_name("menu-links-row");
  set_halign(Gtk::ALIGN_CENTER);
  impressum_.set_name("menu-impressum");
  website_.set_name("menu-website");
  bar_.get_style_context()->add_class("menu-link-bar");
  pack_start(impressum_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);
  pack_start(website_, Gtk::PACK_SHRINK);
  show_all();
}

MenuLinks::PreferredLocales MenuLinks::platformPreferredLocalesReader() {
  return [] { return platformPreferredLocales(); };
}

std::string MenuLinks::websiteAddress() const {
  // The locales are read afresh at each call; an empty reader counts as no preferred locales,
  // leaving the choice to resolveAppLocale.
  const std::vector<Locale> preferred =
      preferredLocales_ ? preferredLocales_() : std::vector<Locale>{};
  return websiteForLanguage(resolveAppLocale(settings_.language(), preferred).languageCode);
}

void MenuLinks::applyTexts() {
  website_.setLabel(AppStrings::of(screenContextOf(*this)).menuWebsite());
}

void MenuLinks::on_realize() {
  Gtk::Box::on_realize();
  applyTexts();
}

}  // namespace vellisar
