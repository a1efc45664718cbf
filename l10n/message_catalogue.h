#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "l10n/message_entry.h"

namespace vellisar {

// The texts of one language by message id. Built once and never changed.
class MessageCatalogue {
 public:
  using Entries = std::map<std::string, MessageEntry, std::less<>>;

  MessageCatalogue(std::string localeName, Entries entries)
      : localeName_(std::move(localeName)), entries_(std::move(entries)) {}

  const std::string& localeName() const { return localeName_; }
  const Entries& entries() const { return entries_; }
  // The entry stored under the id, or null.
  const MessageEntry* lookup(std::string_view id) const;

 private:
  std::string localeName_;
  Entries entries_;
};

// The English catalogue ("en"), expanded from the message table.
struct EnglishCatalogue {
  // The one instance, built at its first use.
  static const MessageCatalogue& messages();
  static MessageCatalogue::Entries buildMessages();
};

// The Russian catalogue ("ru_RU").
struct RussianCatalogue {
  static const MessageCatalogue& messages();
  static MessageCatalogue::Entries buildMessages();
};

// A plural text function of one count: fills each of `patterns` ({0} is the count) and lets
// TextLookup choose the form. A count that is not a number raises std::invalid_argument.
MessageEntry pluralEntry(PluralForms patterns);

// The locale names that have a catalogue. The catalogues are part of the program, so there is
// nothing to load for them.
inline constexpr std::array<std::string_view, 2> kCatalogueLocaleNames{"en", "ru_RU"};

// Exact choice: "en" and "ru_RU" give their catalogue, any other name gives null.
const MessageCatalogue* findCatalogue(std::string_view localeName);
// Whether findCatalogue gives a catalogue; a failure to build one counts as none.
bool catalogueExists(std::string_view localeName);
// The catalogue for a name after locale matching ("en_US" finds "en"), or null.
const MessageCatalogue* findCatalogueFor(const std::string& localeName);
// Installs the lookup and registers the catalogue that the name matches; false when none does.
bool initializeCatalogues(std::string_view localeName);

}  // namespace vellisar
