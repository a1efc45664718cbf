#pragma once
#include "l10n/app_strings.h"
#include "l10n/locale.h"
#include "l10n/ui_text_table.h"

namespace vellisar {

// What a screen knows of where it is shown: the locale of the application around it. The
// application root provides it; screens read their texts through it.
class ScreenContext {
 public:
  virtual ~ScreenContext() = default;
  virtual Locale locale() const = 0;
};

// The UI text table of the context's language.
const UiTextTable& uiTexts(const ScreenContext& context);

}  // namespace vellisar
