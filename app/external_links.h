#pragma once
#include <string>
#include <string_view>

#include "base/future.h"
#include "platform/url_launcher.h"

namespace vellisar {

// The product's site, under the reserved .example domain, with its Russian and legal notice
// pages.
inline constexpr const char* kProductSite = "https://vellisar.example";
inline constexpr const char* kProductSiteRussian = "https://vellisar.example/ru/";
inline constexpr const char* kLegalNoticePage = "https://vellisar.example/impressum/";

// The Russian page for exactly "ru", the site's root for any other language code.
std::string websiteForLanguage(std::string_view languageCode);

// The site's address without its scheme: the bare host that the about dialog shows.
std::string siteLinkLabel(std::string_view address);

// The process-wide URL launcher (the launcher's plug-in in the application); null for none.
void setUrlLauncher(UrlLauncher* launcher);
UrlLauncher* urlLauncher();

// Opens a web address in the browser: an address that parses (leniently) as a URI goes to the
// URL launcher, whose answer is waited for but not inspected; one that does not parse opens
// nothing. Never fails.
Future<void> openExternalLink(const std::string& address);

}  // namespace vellisar
