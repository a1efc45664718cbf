#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "l10n/locale.h"
#include "l10n/name_gender.h"

namespace vellisar {

class SettingsStore;

// One nickname in both languages, and the gender the Russian texts give it.
struct NicknameEntry {
  const char* english;
  const char* russian;
  NameGender gender = NameGender::unmarked;
};

// The opponents' nicknames, in their fixed order: figures of literature, legend and folk tale.
std::span<const NicknameEntry> nicknameList();

// The locale the UI speaks under the language setting and the desktop's locales.
Locale currentAppLocale(const SettingsStore& settings);

// The player's name ("You" in the current texts) and the two opponents the match seed draws,
// each in the form of the current language. The same seed always draws the same two.
std::array<std::string, 3> seatNamesForSeed(int64_t seed, const SettingsStore& settings);
// The genders of those names, in any language: the two opponents' from the list, the player's
// unmarked (its texts have forms of their own).
SeatGenders seatGendersForSeed(int64_t seed);

}  // namespace vellisar
