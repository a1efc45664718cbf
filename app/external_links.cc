/*
 * Builds addresses on the product's site and hands web addresses to a replaceable launcher. Two
 * function-local statics hold the shared state, the site and the launcher pointer, and setters and
 * readers go through the same references. Opening an address checks the launcher and the syntax
 * first, then spawns a coroutine that completes the caller's future once the launch has answered
 * or failed.
 */
#include "app/external_links.h"

#include <glib.h>

#include "base/spawn.h"
#include "platform/package_info_values.h"

namespace vellisar {

namespace {

UrlLauncher*& installedLauncher() {
  static UrlLauncher* launcher = nullptr;
  return launcher;
}

// Only the yes or no is wanted, so the parsed GUri is released at once; on failure the GError is
// freed instead.
bool parsesAsUri(const std::string& address) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_PARSE_RELAXED, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_uri_unref(uri);
  return true;
}

Task<void> launchAndWait(UrlLauncher& launcher, std::string address, Completer<void> done) {
  try {
    Future<void> launched = launcher.launch(address);
    co_await launched;
  } catch (...) {
    // The launcher's answer is not inspected: a browser that did not start is not our error.
  }
  done.complete();
}

std::string& siteInUse() {
  static std::string site = kBuiltInProductSite;
  return site;
}

}  // namespace

const std::string& productSite() { return siteInUse(); }
void setProductSite(std::string site) { siteInUse() = std::move(site); }

std::string websiteForLanguage(std::string_view languageCode) {
  if (productSite().empty()) return "";
  return languageCode == "ru" ? productSite() + "/ru/" : productSite();
}

std::string legalNoticePage() { return productSite().empty() ? "" : productSite() + "/impressum/"; }

std::string siteLinkLabel(std::string_view address) {
  // The pattern ^https?:// by hand: std::regex draws a false warning from g++ 12 under the
  // sanitizers.
  for (std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme)) return std::string(address.substr(scheme.size()));
  }
  return std::string(address);
}

void setUrlLauncher(UrlLauncher* launcher) { installedLauncher() = launcher; }
UrlLauncher* urlLauncher() { return installedLauncher(); }

Future<void> openExternalLink(const std::string& address) {
  Completer<void> done;
  Future<void> result = done.future();
  if (installedLauncher() == nullptr || !parsesAsUri(address)) {
    done.complete();
    return result;
  }
  // The coroutine takes its own copy of the address, so the caller's string may go while the
  // launch waits.
  spawn(launchAndWait(*installedLauncher(), address, done), [done](std::exception_ptr) mutable {
    if (!done.isCompleted()) done.complete();
  });
  return result;
}

}  // namespace vellisar
