#pragma once
#include <string>

#include "l10n/locale.h"

namespace vellisar {

// GTK's own translation of `text` (its gtk30 catalogue) in the locale's language; the text
// itself for English, or when GTK has no catalogue or no entry for it.
std::string gtkTranslation(const std::string& text, const Locale& locale);

}  // namespace vellisar
