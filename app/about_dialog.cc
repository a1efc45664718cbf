/*
 * Shows a modal about box and gives the caller a future that completes once the box is closed or
 * turns out not to be shown. showAboutDialog ties a shared flag to the context widget's
 * destruction and spawns runAboutDialog. That coroutine waits for the package information, checks
 * that the context can still carry a dialog, collects the texts and passes them to buildAbout,
 * which assembles the widgets. The copies of the Completer act on one future, so the coroutine and
 * its error handler can both finish it.
 */
#include "app/about_dialog.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "app/app_dialogs.h"
#include "app/app_root.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/external_links.h"
#include "app/rules_screen.h"
#include "app/test_options.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"

namespace vellisar {

namespace {

const char* const kAboutCss =
    ".about-name { font-family: \"Aeromatics\"; color: @gold; font-size: 26px; }\n"
    ".about-notice { color: @cream; font-size: 14px; }\n"
    ".about-version { color: @muted; font-size: 14px; }\n";

// Holds all the texts worked out beforehand, so that buildAbout needs neither a locale nor a
// string table. An empty site means that no link is built.
struct AboutParts {
  std::string site;
  std::string name;
  std::string version;
  std::string linkLabel;
  std::string close;
};

// The widgets are managed, so the container each one is packed into owns it. A failed logo lookup
// leaves logoFile empty, and AboutLogo then draws just its border.
Gtk::Widget* buildAbout(const AboutParts& parts, const AssetStore& assets) {
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  content->set_name("about-content");
  content->set_halign(Gtk::ALIGN_CENTER);
  std::filesystem::path logoFile;
  try {
    logoFile = assets.file(kAboutLogoAsset);
  } catch (const std::exception&) {
    // No logo file: the circle stays empty.
  }
  auto* logo = Gtk::make_managed<AboutLogo>(logoFile);
  logo->set_name("about-logo");
  logo->set_halign(Gtk::ALIGN_CENTER);
  logo->set_margin_bottom(6);
  content->pack_start(*logo, Gtk::PACK_SHRINK);

  auto* name = Gtk::make_managed<Gtk::Label>(parts.name);
  name->set_name("about-name");
  name->get_style_context()->add_class("about-name");
  content->pack_start(*name, Gtk::PACK_SHRINK);
  auto* notice = Gtk::make_managed<Gtk::Label>(kCopyrightNotice);
  notice->set_name("about-notice");
  notice->set_justify(Gtk::JUSTIFY_CENTER);
  notice->get_style_context()->add_class("about-notice");
  content->pack_start(*notice, Gtk::PACK_SHRINK);

  // The whole line with its padding takes taps, also where nothing is drawn.
  auto* versionTap = Gtk::make_managed<Gtk::EventBox>();
  versionTap->set_name("about-version");
  versionTap->set_visible_window(false);
  // The event box's input window lies above the label, so taps on the text reach this handler as
  // well.
  versionTap->set_above_child(true);
  versionTap->set_halign(Gtk::ALIGN_CENTER);
  auto* version = Gtk::make_managed<Gtk::Label>(parts.version);
  version->set_justify(Gtk::JUSTIFY_CENTER);
  version->set_margin_start(12);
  version->set_margin_end(12);
  version->set_margin_top(4);
  version->set_margin_bottom(4);
  version->get_style_context()->add_class("about-version");
  versionTap->add(*version);
  // Only the primary button counts as a tap. Returning true ends the event here for other buttons
  // too.
  versionTap->signal_button_release_event().connect([](GdkEventButton* event) {
    if (event->button == 1) {
      guardCallback("version tap", [] { TestOptions::instance().registerVersionTap(); });
    }
    return true;
  });
  content->pack_start(*versionTap, Gtk::PACK_SHRINK);

  if (!parts.site.empty()) {
    auto* link = Gtk::make_managed<AppTextButton>(
        parts.linkLabel, [site = parts.site] { (void)openExternalLink(site); });
    link->set_name("about-site");
    link->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*link, Gtk::PACK_SHRINK);
  }

  // The button is made without an action because its action needs the button's own pointer, which
  // closeAppDialog uses to find the dialog.
  auto* close = Gtk::make_managed<PrimaryButton>(parts.close, nullptr);
  close->set_name("about-close");
  close->setOnPress([close] { closeAppDialog(*close); });
  return Gtk::make_managed<AppDialogFrame>(std::nullopt, *content,
                                           std::vector<Gtk::Widget*>{close});
}

// Everything is passed by value or pointer because the frame outlives the call to showAboutDialog.
// Until the check after the read, `context` may already be dangling; `alive` tells.
Task<void> runAboutDialog(Gtk::Widget* context, std::shared_ptr<bool> alive, PackageInfoReader read,
                          const AssetStore* assets, Completer<void> done) {
  // Stays empty when the read throws; the version line then shows "?" and the dialog opens all the
  // same.
  std::optional<PackageInfo> info;
  try {
    info = co_await read();
  } catch (...) {
  }
  // The flag must be tested first, since the other two conditions dereference `context`.
  // Completing `done` here lets a waiting caller go on although nothing was shown.
  if (!*alive || DialogLayer::of(*context) == nullptr || !context->get_mapped()) {
    done.complete();
    co_return;
  }
  const ScreenContext& screen = screenContextOf(*context);
  const AppStrings strings = AppStrings::of(screen);
  AboutParts parts;
  parts.site = websiteForLanguage(screen.locale().languageCode);
  parts.name = strings.aboutAppName();
  // Version 0.1.0 with build number 42 gives "0.1.0 (42)".
  const std::string version = info ? info->version + " (" + info->buildNumber + ")" : "?";
  parts.version = strings.aboutVersion(version);
  parts.linkLabel = siteLinkLabel(productSite());
  parts.close = uiTexts(screen)[UiTextEntry::aboutClose];
  addThemeCss(kAboutCss);
  // The builder may refer to `parts` because it lives in this coroutine's frame, which lasts until
  // the dialog has closed.
  auto closed = showAppDialog<std::monostate>(
      *context, [&parts, assets] { return buildAbout(parts, *assets); });
  co_await closed;
  done.complete();
}

}  // namespace

AboutLogo::AboutLogo(const std::filesystem::path& file) {
  set_size_request(96, 96);
  if (file.empty()) return;
  try {
    image_ = Gdk::Pixbuf::create_from_file(file.string());
  } catch (const Glib::Error&) {
    // An unreadable logo leaves the circle empty rather than failing the dialog.
  }
}

bool AboutLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("about logo", [&] {
    const ThemeColour& gold = AppTheme::of(*this).gold;
    const double size = std::min(get_allocated_width(), get_allocated_height());
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    const double radius = size / 2 - 1;
    cr->save();
    cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
    cr->clip();
    if (image_) {
      const int scale = get_scale_factor();
      // The smaller ratio keeps the whole picture visible. A 400 x 200 image in 96 x 96 gets 0.24,
      // so it is drawn 96 x 48 and starts 24 below the top.
      const double fit = std::min(size / image_->get_width(), size / image_->get_height());
      // Scaled in device pixels to stay sharp on dense screens: at scale factor 2 a 96 wide logo
      // becomes 192 pixels, which the later scale by 1/2 brings back to 96. The lower bound of 1
      // keeps a very flat image from rounding to zero.
      const int w = std::max(1, static_cast<int>(std::lround(image_->get_width() * fit * scale)));
      const int h = std::max(1, static_cast<int>(std::lround(image_->get_height() * fit * scale)));
      auto scaled = image_->scale_simple(w, h, Gdk::INTERP_BILINEAR);
      cr->translate(cx - w / (2.0 * scale), cy - h / (2.0 * scale));
      cr->scale(1.0 / scale, 1.0 / scale);
      Gdk::Cairo::set_source_pixbuf(cr, scaled, 0, 0);
      cr->paint();
    }
    cr->restore();
    // clip() consumed the first path, so the circle is traced again. It comes after restore()
    // because the clip would cut off the outer half of the line.
    cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
    cr->set_source_rgba(gold.red(), gold.green(), gold.blue(), gold.alpha());
    cr->set_line_width(1.5);
    cr->stroke();
  });
  return true;
}

Future<void> showAboutDialog(Gtk::Widget& context, PackageInfoReader read) {
  return showAboutDialog(context, std::move(read), bundleAssets());
}

Future<void> showAboutDialog(Gtk::Widget& context, PackageInfoReader read,
                             const AssetStore& assets) {
  Completer<void> done;
  Future<void> result = done.future();
  auto alive = std::make_shared<bool>(true);
  // The callback owns a heap copy of the shared pointer and deletes it after clearing the flag, so
  // the flag itself lasts as long as the coroutine needs it.
  context.add_destroy_notify_callback(new std::shared_ptr<bool>(alive), [](void* data) -> void* {
    auto* flag = static_cast<std::shared_ptr<bool>*>(data);
    **flag = false;
    delete flag;
    return nullptr;
  });
  spawn(runAboutDialog(&context, alive, std::move(read), &assets, done),
        [done](std::exception_ptr error) mutable {
          // An exception before the normal completion would otherwise leave callers waiting for
          // good.
          if (!done.isCompleted()) done.complete();
          reportUncaughtError(error, "about dialog");
        });
  return result;
}

}  // namespace vellisar
