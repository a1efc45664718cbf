#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_root.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "l10n/locale.h"

namespace vellisar {

// A footer link: its label in small grey underlined text on an ink area that takes the tap.
class MenuLinkButton : public Gtk::Button {
 public:
  MenuLinkButton(const std::string& label, std::function<void()> onTap);
  void setLabel(const std::string& label);

 protected:
  void on_clicked() override;

 private:
  Gtk::Label label_;
  std::function<void()> onTap_;
};

// The main menu's bottom strip: "Impressum", which opens the legal notice page, a grey "|", and
// "Website", which opens the site's page for the language of the language setting. The labels
// follow the screen's locale.
class MenuLinks : public Gtk::Box {
 public:
  using PreferredLocales = std::function<std::vector<Locale>()>;

  explicit MenuLinks(SettingsStore& settings = SettingsStore::instance(),
                     PreferredLocales preferredLocales = platformPreferredLocalesReader());

  MenuLinkButton& impressum() { return impressum_; }
  MenuLinkButton& website() { return website_; }
  // The address "Website" opens now.
  std::string websiteAddress() const;

  static PreferredLocales platformPreferredLocalesReader();

 protected:
  void on_realize() override;

 private:
  void applyTexts();

  SettingsStore& settings_;
  PreferredLocales preferredLocales_;
  MenuLinkButton impressum_;
  Gtk::Label bar_{"|"};
  MenuLinkButton website_;
  RootRebuildListener rebuilt_{*this, "menu links", [this] { applyTexts(); }};
};

}  // namespace vellisar
