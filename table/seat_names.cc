/*
 * Draws two opponents' nicknames from a match seed by shuffling a fixed list and taking its first
 * two entries. Names and genders come from separate calls that repeat the same shuffle, so their
 * positions agree when both get the same seed. No draw is stored between calls, and the language
 * affects the written form, not the choice.
 */
#include "table/seat_names.h"

#include <utility>
#include <vector>

#include "app/settings_store.h"
#include "game/lcg_random.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"

namespace vellisar {
namespace {

// The order feeds the shuffle, so moving, adding or removing an entry can change which names a
// seed gives.
constexpr NicknameEntry kNicknames[] = {
    {"Sherlock", "Шерлок"},
    {"Watson", "Ватсон"},
    {"Dupin", "Дюпен"},
    {"Lecoq", "Лекок"},
    {"Moriarty", "Мориарти"},
    {"Don Quixote", "Дон Кихот"},
    {"Sancho", "Санчо"},
    {"Robin Hood", "Робин Гуд"},
    {"Merlin", "Мерлин"},
    {"Lancelot", "Ланселот"},
    {"Gulliver", "Гулливер"},
    {"Robinson", "Робинзон"},
    {"Hamlet", "Гамлет"},
    {"Falstaff", "Фальстаф"},
    {"Puck", "Пак"},
    {"Ophelia", "Офелия", NameGender::feminine},
    {"Aladdin", "Аладдин"},
    {"Sinbad", "Синдбад"},
    {"Scheherazade", "Шахерезада", NameGender::feminine},
    {"Ulysses", "Улисс"},
    {"Achilles", "Ахиллес"},
    {"Hercules", "Геркулес"},
    {"Cyrano", "Сирано"},
    {"D'Artagnan", "Д’Артаньян"},
    {"Athos", "Атос"},
    {"Porthos", "Портос"},
    {"Aramis", "Арамис"},
    {"Captain Nemo", "Капитан Немо"},
    {"Phileas Fogg", "Филеас Фогг"},
    {"Tom Sawyer", "Том Сойер"},
    {"Huck Finn", "Гек Финн"},
    {"Oliver Twist", "Оливер Твист"},
    {"Alice", "Алиса", NameGender::feminine},
    {"Mad Hatter", "Шляпник"},
    {"Cheshire Cat", "Чеширский Кот"},
    {"Pinocchio", "Пиноккио"},
    {"Munchausen", "Мюнхгаузен"},
    {"Faust", "Фауст"},
    {"Mephisto", "Мефисто"},
    {"Baba Yaga", "Баба-яга", NameGender::feminine},
    {"Koschei", "Кощей"},
    {"Kolobok", "Колобок"},
    {"Vasilisa", "Василиса", NameGender::feminine},
    {"Emelya", "Емеля"},
    {"Zmey Gorynych", "Змей Горыныч"},
};
static_assert(std::size(kNicknames) == 45);

}  // namespace

std::span<const NicknameEntry> nicknameList() { return kNicknames; }

Locale currentAppLocale(const SettingsStore& settings) {
  return currentAppLocale(settings.language());
}

namespace {

// The two opponents the seed draws.
std::array<NicknameEntry, 2> opponentsForSeed(int64_t seed) {
  std::vector<NicknameEntry> list(std::begin(kNicknames), std::end(kNicknames));
  // A negative seed wraps to a large unsigned value: -1 becomes 18446744073709551615.
  LcgRandom random(static_cast<uint64_t>(seed));
  // Shuffles from the back: slot 44 swaps with one of 0 to 44, then slot 43 with one of 0 to 43,
  // down to slot 1. Swaps can't duplicate an entry, so the two taken are different entries.
  for (size_t i = list.size(); i >= 2; --i) {
    const size_t j = static_cast<size_t>(random.next()) % i;
    std::swap(list[i - 1], list[j]);
  }
  return {list[0], list[1]};
}

}  // namespace

std::array<std::string, 3> seatNamesForSeed(int64_t seed, const SettingsStore& settings) {
  const bool russian = currentAppLocale(settings).languageCode == "ru";
  // The player's name comes from the loaded strings but the nicknames' form from the setting, so a
  // language switch must change both or the row mixes languages.
  const auto opponents = opponentsForSeed(seed);
  auto form = [&](const NicknameEntry& e) { return std::string(russian ? e.russian : e.english); };
  return {AppStrings::current().player1(), form(opponents[0]), form(opponents[1])};
}

SeatGenders seatGendersForSeed(int64_t seed) {
  const auto opponents = opponentsForSeed(seed);
  return {NameGender::unmarked, opponents[0].gender, opponents[1].gender};
}

}  // namespace vellisar
