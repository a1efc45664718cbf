#pragma once
#include <string>
#include <string_view>

#include "l10n/locale.h"

namespace vellisar {

class ScreenContext;

// The texts of the language loaded last, one getter per message id (see message_ids.inc for
// the ids, their arguments and their English texts). An instance holds nothing: every getter
// asks TextLookup, so an instance from an earlier load gives the current language too.
class AppStrings {
 public:
  using Text = std::string_view;
  using Int = int;

  // Makes the locale's catalogue current ("ru"+"RU" loads "ru_RU", "en" loads "en") and returns
  // the new current instance. A locale without a catalogue still loads: its texts are English.
  static AppStrings load(const Locale& locale);
  // The instance of the last load; reading it before the first load is a StateError.
  static const AppStrings& current();
  // The texts of the screen context's locale (l10n/screen_context.h).
  static AppStrings of(const ScreenContext& context);
  // Forgets the current instance and the lookup's state, as at the start of a run.
  static void resetForTesting();

#define VELLISAR_MESSAGE(id, english) std::string id() const;
#define VELLISAR_MESSAGE1(id, T0, a0, english) std::string id(T0 a0) const;
#define VELLISAR_MESSAGE2(id, T0, a0, T1, a1, english) std::string id(T0 a0, T1 a1) const;
#define VELLISAR_MESSAGE3(id, T0, a0, T1, a1, T2, a2, english) \
  std::string id(T0 a0, T1 a1, T2 a2) const;
#define VELLISAR_PLURAL(id, a0, one, other) std::string id(Int a0) const;
#include "l10n/message_ids.inc"
#undef VELLISAR_MESSAGE
#undef VELLISAR_MESSAGE1
#undef VELLISAR_MESSAGE2
#undef VELLISAR_MESSAGE3
#undef VELLISAR_PLURAL

 private:
  AppStrings() = default;
};

// The number of message ids in the table, and how many take arguments.
extern const int kMessageIdCount;
extern const int kMessageIdsWithArguments;

}  // namespace vellisar
