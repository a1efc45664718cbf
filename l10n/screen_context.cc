#include "l10n/screen_context.h"

#include "base/errors.h"

namespace vellisar {

AppStrings AppStrings::of(const ScreenContext& context) {
  // The root loads the locale it shows before any of its screens reads a text, so the current
  // catalogue is the context's; only a screen shown before any load (a test) loads its own.
  try {
    return current();
  } catch (const StateError&) {
    return load(context.locale());
  }
}

const UiTextTable& uiTexts(const ScreenContext& context) {
  return uiTextsForLocale(context.locale());
}

}  // namespace vellisar
