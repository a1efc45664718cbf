/*
 * Generates the AppStrings getters from the message list and manages which language they read.
 * Each getter passes its English text and its own name to the shared TextLookup, so an AppStrings
 * object selects no language by itself. The list is included three times under different macro
 * definitions: once for the getters and twice for counting. Call load before current, which throws
 * otherwise.
 */
#include "l10n/app_strings.h"

#include <optional>

#include "base/errors.h"
#include "l10n/locale_matching.h"
#include "l10n/message_catalogue.h"
#include "l10n/text_lookup.h"

namespace vellisar {

namespace {

// A local static is built on first use, so it does not depend on the order in which source files
// are initialised.
std::optional<AppStrings>& currentSlot() {
  static std::optional<AppStrings> current;
  return current;
}

MessageArg arg(std::string_view text) { return std::string(text); }
MessageArg arg(int value) { return value; }

// Messages without arguments take this overload, as a non-template is preferred; the template
// would need an array of size zero.
std::string lookUp(const char* english, const char* id) {
  return TextLookup::instance().text(english, id, {});
}

template <typename... Args>
std::string lookUp(const char* pattern, const char* id, Args... values) {
  const MessageArg args[] = {arg(values)...};
  // The English text is filled in beforehand, while the raw arguments go along separately for the
  // lookup.
  return TextLookup::instance().text(formatMessage(pattern, args), id, args);
}

}  // namespace

// #id turns the getter's name into the message id, so renaming a getter also changes the key it
// looks up.
#define VELLISAR_MESSAGE(id, english) \
  std::string AppStrings::id() const { return lookUp(english, #id); }
#define VELLISAR_MESSAGE1(id, T0, a0, english) \
  std::string AppStrings::id(T0 a0) const { return lookUp(english, #id, a0); }
#define VELLISAR_MESSAGE2(id, T0, a0, T1, a1, english) \
  std::string AppStrings::id(T0 a0, T1 a1) const { return lookUp(english, #id, a0, a1); }
#define VELLISAR_MESSAGE3(id, T0, a0, T1, a1, T2, a2, english) \
  std::string AppStrings::id(T0 a0, T1 a1, T2 a2) const { return lookUp(english, #id, a0, a1, a2); }
// Only the "other" form is formatted with the count; "one" is passed as written, and the two forms
// between them stay empty.
#define VELLISAR_PLURAL(id, a0, one, other)                                                       \
  std::string AppStrings::id(Int a0) const {                                                      \
    const MessageArg args[] = {arg(a0)};                                                          \
    return TextLookup::instance().pluralText(                                                     \
        a0, PluralForms{one, std::nullopt, std::nullopt, formatMessage(other, args)}, #id, args); \
  }
#include "l10n/message_ids.inc"
#undef VELLISAR_MESSAGE
#undef VELLISAR_MESSAGE1
#undef VELLISAR_MESSAGE2
#undef VELLISAR_MESSAGE3
#undef VELLISAR_PLURAL

// Each entry now expands to +1, so the include below turns into a sum: three entries give 0 +1 +1
// +1.
#define VELLISAR_MESSAGE(id, english) +1
#define VELLISAR_MESSAGE1(id, T0, a0, english) +1
#define VELLISAR_MESSAGE2(id, T0, a0, T1, a1, english) +1
#define VELLISAR_MESSAGE3(id, T0, a0, T1, a1, T2, a2, english) +1
#define VELLISAR_PLURAL(id, a0, one, other) +1
const int kMessageIdCount = 0
#include "l10n/message_ids.inc"
    ;
#undef VELLISAR_MESSAGE
// Plain messages now add nothing while the other macros still add 1, leaving the count of messages
// that take arguments.
#define VELLISAR_MESSAGE(id, english)
const int kMessageIdsWithArguments = 0
#include "l10n/message_ids.inc"
    ;
#undef VELLISAR_MESSAGE
#undef VELLISAR_MESSAGE1
#undef VELLISAR_MESSAGE2
#undef VELLISAR_MESSAGE3
#undef VELLISAR_PLURAL

AppStrings AppStrings::load(const Locale& locale) {
  // An empty country code is treated like a missing one by using the language code alone.
  const std::string name = canonicalLocaleName(
      locale.countryCode && locale.countryCode->empty() ? locale.languageCode : locale.toString());
  // The catalogues for the name are initialised before the lookup switches to it.
  initializeCatalogues(name);
  TextLookup::instance().setCurrentLocaleName(name);
  currentSlot() = AppStrings();
  return *currentSlot();
}

const AppStrings& AppStrings::current() {
  if (!currentSlot()) throw StateError("AppStrings.current read before any language was loaded");
  return *currentSlot();
}

// Clears both the slot and the lookup, since load sets both.
void AppStrings::resetForTesting() {
  currentSlot().reset();
  TextLookup::instance().resetForTesting();
}

}  // namespace vellisar
