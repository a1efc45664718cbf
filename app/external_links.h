#pragma once
#include <string>
#include <string_view>

#include "base/future.h"
#include "platform/url_launcher.h"

namespace vellisar {

// The product's site (https://host, no trailing "/"), fixed by the build; empty when the build
// names none, and then nothing links to it. Tests put another in its place.
const std::string& productSite();
void setProductSite(std::string site);

// The site's Russian page for exactly "ru", its root for any other language code; empty
// without a site.
std::string websiteForLanguage(std::string_view languageCode);
// The site's legal notice page; empty without a site.
std::string legalNoticePage();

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
