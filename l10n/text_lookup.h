#pragma once
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "l10n/message_entry.h"

namespace vellisar {

class MessageCatalogue;

// Gives the catalogue for a locale name, or null.
using CatalogueFinder = std::function<const MessageCatalogue*(const std::string&)>;

// The process-wide message lookup: answers a message from the catalogue of the current locale,
// and with the English text it was given whenever no catalogue or no entry is found. Until the
// first install it is a placeholder that answers every request with its English text.
class TextLookup {
 public:
  static TextLookup& instance();
  // Puts a fresh, uninstalled lookup in place of the process-wide one.
  static void resetForTesting();

  bool installed() const { return installed_; }
  // Replaces the placeholder by the working lookup; later calls do nothing.
  void install();
  // Registers the finder's catalogue under the name and its canonical form, once per name.
  void registerLocale(const std::string& localeName, const CatalogueFinder& finder);
  // The registered catalogue for exactly this name, or null.
  const MessageCatalogue* registered(const std::string& localeName) const;

  // Reads "en_US" until something sets it.
  const std::string& currentLocaleName() const { return currentLocaleName_; }
  void setCurrentLocaleName(std::string name) { currentLocaleName_ = std::move(name); }

  // The text of a message; `englishDefault` already holds the arguments.
  std::string text(const std::string& englishDefault, std::string_view id,
                   std::span<const MessageArg> args);
  // The text of a plural message: the catalogue's entry for `id` when there is one, else the
  // form that the current locale's plural rules choose for `count` (exactly 1 takes `one`).
  std::string pluralText(double count, const PluralForms& forms, std::optional<std::string_view> id,
                         std::span<const MessageArg> args);

 private:
  const MessageEntry* findEntry(std::string_view id);

  bool installed_ = false;
  std::map<std::string, const MessageCatalogue*, std::less<>> registry_;
  std::optional<std::string> cachedLocaleName_;
  const MessageCatalogue* cachedCatalogue_ = nullptr;
  std::string currentLocaleName_ = "en_US";
};

}  // namespace vellisar
