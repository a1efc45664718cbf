#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "l10n/locale.h"
#include "l10n/ui_text_entries.h"

namespace vellisar {

// A table as the program stores it: entry index to the scrambled UTF-8 bytes of its text.
using StoredUiTextTable = std::map<int, std::vector<std::uint8_t>>;

// The stored tables generated from ui_texts.txt: the first serves every language but Russian,
// the second serves Russian.
const StoredUiTextTable& firstStoredUiTextTable();
const StoredUiTextTable& secondStoredUiTextTable();

// The descrambled texts of one stored table, one for every entry of UiTextEntry.
class UiTextTable {
 public:
  // Raises std::out_of_range when the stored table lacks an entry and UiTextFormatException
  // when an entry is not valid UTF-8.
  static UiTextTable decode(const StoredUiTextTable& stored);

  const std::string& operator[](UiTextEntry entry) const {
    return texts_.at(static_cast<int>(entry));
  }

 private:
  std::map<int, std::string> texts_;
};

// The text of one stored entry.
std::string decodeUiText(int index, const StoredUiTextTable& stored);

// Decodes both stored tables and installs the selector that uiTextsForLocale asks. Runs once at
// start-up; its errors are faults of the build and end the start-up. A second call does nothing.
void installUiTextTables();
// The same for given stored tables.
void installUiTextTables(const StoredUiTextTable& first, const StoredUiTextTable& second);
// Empties the selector slot again.
void resetUiTextTablesForTesting();

// The table of the locale's language: the second for "ru", the first for any other language.
const UiTextTable& uiTextTableFor(const Locale& locale, const UiTextTable& first,
                                  const UiTextTable& second);
// The installed selector's table for a locale; a StateError before installUiTextTables.
const UiTextTable& uiTextsForLocale(const Locale& locale);

}  // namespace vellisar
