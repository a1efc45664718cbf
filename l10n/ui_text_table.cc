/*
 * Decodes two stored UI-text tables up front and then selects one by language. installUiTextTables
 * must run before uiTextsForLocale, which otherwise raises StateError. Installation descrambles
 * and checks every index in kUiTextIndexes, so a missing or malformed entry fails there and not
 * when a screen reads its text.
 */
#include "l10n/ui_text_table.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include "base/errors.h"
#include "l10n/ui_text_cipher.h"

namespace vellisar {

namespace {

struct InstalledTables {
  UiTextTable first;
  UiTextTable second;
  std::function<const UiTextTable&(const Locale&)> selector;
};

std::unique_ptr<InstalledTables>& installedTables() {
  static std::unique_ptr<InstalledTables> installed;
  return installed;
}

}  // namespace

std::string decodeUiText(int index, const StoredUiTextTable& stored) {
  auto it = stored.find(index);
  if (it == stored.end()) {
    throw std::out_of_range("stored UI-text table has no entry " + std::to_string(index));
  }
  try {
    return decodeUtf8Strictly(scrambleUiText(index, it->second));
  } catch (const UiTextFormatException& e) {
    throw UiTextFormatException("UI-text entry " + std::to_string(index) + ": " + e.message());
  }
}

UiTextTable UiTextTable::decode(const StoredUiTextTable& stored) {
  UiTextTable table;
  // The fixed index list drives the loop, so stored entries outside it are ignored.
  for (int index : kUiTextIndexes) table.texts_.emplace(index, decodeUiText(index, stored));
  return table;
}

void installUiTextTables() {
  // This overload keeps tables already in place, while the one with arguments replaces them and
  // ends the life of references to the old ones.
  if (installedTables()) return;
  installUiTextTables(firstStoredUiTextTable(), secondStoredUiTextTable());
}

void installUiTextTables(const StoredUiTextTable& first, const StoredUiTextTable& second) {
  // Both tables are decoded before the slot changes, so an exception leaves the earlier
  // installation intact.
  UiTextTable decodedFirst = UiTextTable::decode(first);
  UiTextTable decodedSecond = UiTextTable::decode(second);
  auto installed = std::make_unique<InstalledTables>(
      InstalledTables{std::move(decodedFirst), std::move(decodedSecond), nullptr});
  // The selector captures the address of the heap object, which stays the same when the unique_ptr
  // moves into the slot.
  InstalledTables* tables = installed.get();
  tables->selector = [tables](const Locale& locale) -> const UiTextTable& {
    return uiTextTableFor(locale, tables->first, tables->second);
  };
  installedTables() = std::move(installed);
}

void resetUiTextTablesForTesting() { installedTables().reset(); }

const UiTextTable& uiTextTableFor(const Locale& locale, const UiTextTable& first,
                                  const UiTextTable& second) {
  // Only the language code counts: "ru" with any region takes the second table, and every other
  // language takes the first.
  return locale.languageCode == "ru" ? second : first;
}

const UiTextTable& uiTextsForLocale(const Locale& locale) {
  if (!installedTables()) throw StateError("UI-text tables read before they were installed");
  return installedTables()->selector(locale);
}

}  // namespace vellisar
