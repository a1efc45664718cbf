/*
 * Decides which built-in catalogue serves a locale name and hooks that choice into TextLookup.
 * initializeCatalogues matches the name against the compiled-in list, installs the shared lookup
 * and registers findCatalogueFor, which the lookup calls back with the canonical name. Both
 * catalogues are function-local statics, so each is built at its first request and the pointers
 * handed out stay valid until static destruction.
 */
#include "l10n/message_catalogue.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "l10n/locale_matching.h"
#include "l10n/text_lookup.h"

namespace vellisar {

const MessageEntry* MessageCatalogue::lookup(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

const MessageCatalogue& EnglishCatalogue::messages() {
  static const MessageCatalogue catalogue("en", buildMessages());
  return catalogue;
}

const MessageCatalogue& RussianCatalogue::messages() {
  static const MessageCatalogue catalogue("ru_RU", buildMessages());
  return catalogue;
}

MessageEntry pluralEntry(PluralForms patterns) {
  return MessageEntry::function(
      1, [patterns = std::move(patterns)](std::span<const MessageArg> args) {
        const int* count = std::get_if<int>(&args[0]);
        if (!count) throw std::invalid_argument("a plural message needs a number as its count");
        auto fill = [&](const std::optional<std::string>& p) -> std::optional<std::string> {
          if (!p) return std::nullopt;
          return formatMessage(*p, args);
        };
        // Every given form is filled before one is chosen, so a bad index raises std::out_of_range
        // even in a form that this count does not select.
        const PluralForms forms{fill(patterns.one), fill(patterns.few), fill(patterns.many),
                                formatMessage(patterns.other, args)};
        // Passing no id keeps pluralText from searching the catalogue again; the forms are already
        // filled, so it needs no arguments either.
        return TextLookup::instance().pluralText(*count, forms, std::nullopt, {});
      });
}

const MessageCatalogue* findCatalogue(std::string_view localeName) {
  if (localeName == "en") return &EnglishCatalogue::messages();
  if (localeName == "ru_RU") return &RussianCatalogue::messages();
  return nullptr;
}

bool catalogueExists(std::string_view localeName) {
  try {
    return findCatalogue(localeName) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

const MessageCatalogue* findCatalogueFor(const std::string& localeName) {
  const auto matched =
      matchLocaleName(localeName, [](const std::string& n) { return catalogueExists(n); });
  return matched ? findCatalogue(*matched) : nullptr;
}

bool initializeCatalogues(std::string_view localeName) {
  // This test reads only the list of names, so an unsupported name returns before the lookup is
  // installed.
  const auto matched = matchLocaleName(localeName, [](const std::string& n) {
    return std::find(kCatalogueLocaleNames.begin(), kCatalogueLocaleNames.end(), n) !=
           kCatalogueLocaleNames.end();
  });
  if (!matched) return false;
  TextLookup& lookup = TextLookup::instance();
  lookup.install();
  lookup.registerLocale(*matched, findCatalogueFor);
  return true;
}

}  // namespace vellisar
