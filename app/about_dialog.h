#pragma once
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <filesystem>

#include "base/future.h"
#include "platform/asset_store.h"
#include "platform/package_info.h"

namespace vellisar {

inline constexpr const char* kAboutLogoAsset = "assets/icon/vellisar_splash_icon.png";
inline constexpr const char* kCopyrightNotice = "\u00A9 2026 The Vellisar developers";

// The logo in a circle of 96 x 96 with a thin gold border, scaled to fit inside it.
class AboutLogo : public Gtk::DrawingArea {
 public:
  explicit AboutLogo(const std::filesystem::path& file);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> image_;
};

// The about dialog: logo, name, copyright notice, version line and the site's link, with one
// close button. The package information is read first; when `context` has gone by then, no
// dialog is shown. Taps on the version line (its padding included) count towards the developer
// mode.
Future<void> showAboutDialog(Gtk::Widget& context, PackageInfoReader read = readPackageInfo);
Future<void> showAboutDialog(Gtk::Widget& context, PackageInfoReader read,
                             const AssetStore& assets);

}  // namespace vellisar
