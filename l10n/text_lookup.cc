/*
 * Finds the current locale's entry for an id and falls back to the text the caller supplied. text
 * and pluralText share findEntry, which remembers the last resolved catalogue and matches again
 * only when the locale name changes or a registration clears the cache. The registry holds plain
 * pointers, so a catalogue must outlive its use here. Registration may come before install, but no
 * entry is found until install has run.
 */
#include "l10n/text_lookup.h"

#include <memory>

#include "l10n/locale_matching.h"
#include "l10n/message_catalogue.h"
#include "l10n/plural_rules.h"

namespace vellisar {

namespace {

std::unique_ptr<TextLookup>& slot() {
  static std::unique_ptr<TextLookup> lookup = std::make_unique<TextLookup>();
  return lookup;
}

}  // namespace

TextLookup& TextLookup::instance() { return *slot(); }

// This destroys the previous object, so a reference taken from instance() earlier must not be used
// afterwards.
void TextLookup::resetForTesting() { slot() = std::make_unique<TextLookup>(); }

void TextLookup::install() { installed_ = true; }

void TextLookup::registerLocale(const std::string& localeName, const CatalogueFinder& finder) {
  if (registry_.contains(localeName)) return;
  const std::string canonical = canonicalLocaleName(localeName);
  const MessageCatalogue* catalogue = finder(canonical);
  if (!catalogue) return;
  registry_[localeName] = catalogue;
  registry_[canonical] = catalogue;
  // A search made before this registration cached a null catalogue for the name; without the
  // reset, that null would keep answering until the locale changed.
  if (cachedLocaleName_ == localeName) cachedLocaleName_.reset();
}

const MessageCatalogue* TextLookup::registered(const std::string& localeName) const {
  auto it = registry_.find(localeName);
  return it == registry_.end() ? nullptr : it->second;
}

const MessageEntry* TextLookup::findEntry(std::string_view id) {
  if (!installed_) return nullptr;
  if (cachedLocaleName_ != currentLocaleName_) {
    const std::string matched = matchLocaleName(currentLocaleName_, [this](const std::string& n) {
                                  return registry_.contains(n);
                                }).value_or(currentLocaleName_);
    // A miss is remembered too, as a null catalogue, so an unsupported locale is not matched again
    // for each message.
    cachedLocaleName_ = currentLocaleName_;
    cachedCatalogue_ = registered(matched);
  }
  if (!cachedCatalogue_ || id.empty()) return nullptr;
  return cachedCatalogue_->lookup(id);
}

std::string TextLookup::text(const std::string& englishDefault, std::string_view id,
                             std::span<const MessageArg> args) {
  // An empty id would make the English text the key, which no catalogue holds.
  const MessageEntry* entry = findEntry(id.empty() ? std::string_view(englishDefault) : id);
  return entry ? entry->apply(args) : englishDefault;
}

std::string TextLookup::pluralText(double count, const PluralForms& forms,
                                   std::optional<std::string_view> id,
                                   std::span<const MessageArg> args) {
  if (id) {
    if (const MessageEntry* entry = findEntry(*id)) return entry->apply(args);
  }
  // This shortcut needs a given `one` form; in ru_RU a count of 21 also ends at `one`, but through
  // its category.
  if (count == 1 && forms.one) return *forms.one;
  const std::string category = pluralCategory(currentLocaleName_, count);
  const std::optional<std::string>* chosen = nullptr;
  if (category == "one") {
    chosen = &forms.one;
  } else if (category == "few" || category == "two") {
    chosen = &forms.few;
  } else if (category == "many") {
    chosen = &forms.many;
  }
  // A category whose form was not given falls back to `other`, as do "zero" and "other": 5 in
  // ru_RU without a `many` form gives `other`.
  return chosen && chosen->has_value() ? **chosen : forms.other;
}

}  // namespace vellisar
