/*
 * Checks AppStrings against TextLookup and the English and Russian catalogues. The table in
 * message_ids.inc that declares the getters is expanded again here into a list of calls, so
 * getters, entries and message counts are compared with one source. The current instance and the
 * lookup's state are shared by the whole process, so the fixture clears them around each test, and
 * a test then loads the language it needs. Some tests keep one instance and switch the language
 * beneath it.
 */
#include "l10n/app_strings.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "base/errors.h"
#include "l10n/message_catalogue.h"
#include "l10n/text_lookup.h"

namespace vellisar {
namespace {

// Resetting on both sides keeps a language loaded elsewhere in the process out of this test, and
// this test's language out of whatever runs next.
class AppStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppStrings::resetForTesting(); }
  void TearDown() override { AppStrings::resetForTesting(); }
};

Locale russian() { return russianLocale(); }
Locale english() { return englishLocale(); }

// Empty text gives an empty list, and a trailing separator adds no empty part: both "a,b" and
// "a,b," give {"a", "b"}.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}

// Distinct sample arguments so that a swapped or dropped argument shows.
AppStrings::Text sampleText(int position) {
  static const char* kTexts[] = {"<a>", "<b>", "<c>"};
  return kTexts[position];
}
// Gives 101, 111 and 121 for positions 0, 1 and 2.
int sampleInt(int position) { return 101 + position * 10; }
// The unnamed first parameter only selects the overload: T0{} picks the text or the number
// version. sampleArg wraps the value for a catalogue entry and sample returns it in the getter's
// parameter type, so both sides of a comparison get equal arguments.
MessageArg sampleArg(AppStrings::Text, int position) { return std::string(sampleText(position)); }
MessageArg sampleArg(int, int position) { return sampleInt(position); }
AppStrings::Text sample(AppStrings::Text, int position) { return sampleText(position); }
int sample(int, int position) { return sampleInt(position); }

// Pairs a getter with the arguments for its catalogue entry. call is a plain function pointer, so
// its lambda can't capture args and has to build the sample values again in its body.
struct GetterCall {
  const char* id;
  std::vector<MessageArg> args;
  std::string (*call)(const AppStrings&);
};

// Every getter called with its sample arguments, expanded from the same table.
std::vector<GetterCall> everyGetter() {
  using Text = AppStrings::Text;
  using Int = AppStrings::Int;
  std::vector<GetterCall> out;
#define VELLISAR_MESSAGE(id, english) \
  out.push_back({#id, {}, [](const AppStrings& s) { return s.id(); }});
#define VELLISAR_MESSAGE1(id, T0, a0, english) \
  out.push_back(                               \
      {#id, {sampleArg(T0{}, 0)}, [](const AppStrings& s) { return s.id(sample(T0{}, 0)); }});
#define VELLISAR_MESSAGE2(id, T0, a0, T1, a1, english)                                    \
  out.push_back({#id, {sampleArg(T0{}, 0), sampleArg(T1{}, 1)}, [](const AppStrings& s) { \
                   return s.id(sample(T0{}, 0), sample(T1{}, 1));                         \
                 }});
#define VELLISAR_MESSAGE3(id, T0, a0, T1, a1, T2, a2, english)                     \
  out.push_back({#id,                                                              \
                 {sampleArg(T0{}, 0), sampleArg(T1{}, 1), sampleArg(T2{}, 2)},     \
                 [](const AppStrings& s) {                                         \
                   return s.id(sample(T0{}, 0), sample(T1{}, 1), sample(T2{}, 2)); \
                 }});
#define VELLISAR_PLURAL(id, a0, one, other) \
  out.push_back(                            \
      {#id, {sampleArg(Int{}, 0)}, [](const AppStrings& s) { return s.id(sample(Int{}, 0)); }});
#include "l10n/message_ids.inc"
#undef VELLISAR_MESSAGE
#undef VELLISAR_MESSAGE1
#undef VELLISAR_MESSAGE2
#undef VELLISAR_MESSAGE3
#undef VELLISAR_PLURAL
  return out;
}

TEST_F(AppStringsTest, CurrentBeforeTheFirstLoadIsMisuse) {
  EXPECT_THROW(AppStrings::current(), StateError);
}

TEST_F(AppStringsTest, EveryGetterDefaultIsItsEnglishEntry) {
  // A locale without a catalogue leaves the placeholder, so the getters answer their defaults.
  const AppStrings strings = AppStrings::load(Locale{"de", std::nullopt, "DE"});
  // Stops the test if a catalogue is installed, because the getters could then answer from it and
  // a match would prove nothing about their built-in defaults.
  ASSERT_FALSE(TextLookup::instance().installed());
  const MessageCatalogue& en = EnglishCatalogue::messages();
  for (const GetterCall& g : everyGetter()) {
    const MessageEntry* entry = en.lookup(g.id);
    ASSERT_NE(entry, nullptr) << g.id;
    EXPECT_EQ(g.call(strings), entry->apply(g.args)) << g.id;
  }
  EXPECT_EQ(everyGetter().size(), static_cast<size_t>(kMessageIdCount));
}

TEST_F(AppStringsTest, LoadNamesTheLocaleAndPicksItsCatalogue) {
  struct Case {
    Locale locale;
    const char* name;
    const char* player1;
    bool catalogueFound;
  };
  // The name and the catalogue are separate results: "en_US" stays the current name while its
  // texts come from the "en" catalogue. An empty country counts as none, giving "en". Plain "ru"
  // does not reach "ru_RU", since matching adds no region, so its texts stay English.
  const Case cases[] = {
      {russian(), "ru_RU", "Вы", true},
      {english(), "en", "You", true},
      {Locale{"en", std::nullopt, ""}, "en", "You", true},
      {Locale{"en", std::nullopt, "US"}, "en_US", "You", true},
      {Locale{"ru", std::nullopt, std::nullopt}, "ru", "You", false},
  };
  for (const auto& c : cases) {
    AppStrings::resetForTesting();
    const AppStrings strings = AppStrings::load(c.locale);
    EXPECT_EQ(TextLookup::instance().currentLocaleName(), c.name);
    EXPECT_EQ(strings.player1(), c.player1) << c.name;
    EXPECT_EQ(TextLookup::instance().installed(), c.catalogueFound) << c.name;
  }
}

TEST_F(AppStringsTest, SwitchingLanguagesReusesEachCatalogue) {
  const AppStrings first = AppStrings::load(english());
  const MessageCatalogue* en = TextLookup::instance().registered("en");
  AppStrings::load(russian());
  const MessageCatalogue* ru = TextLookup::instance().registered("ru_RU");
  EXPECT_EQ(first.suitHearts(), "Червы");  // an earlier instance reads the current language
  AppStrings::load(english());
  EXPECT_EQ(TextLookup::instance().registered("en"), en);
  EXPECT_EQ(TextLookup::instance().registered("ru_RU"), ru);
  EXPECT_EQ(en, &EnglishCatalogue::messages());
  EXPECT_EQ(ru, &RussianCatalogue::messages());
  EXPECT_EQ(first.suitHearts(), "Hearts");
  EXPECT_EQ(AppStrings::current().suitHearts(), first.suitHearts());
}

TEST_F(AppStringsTest, CataloguesHoldTheSameIdsWithTheSameKindAndArity) {
  const auto& en = EnglishCatalogue::messages();
  const auto& ru = RussianCatalogue::messages();
  EXPECT_EQ(en.localeName(), "en");
  EXPECT_EQ(ru.localeName(), "ru_RU");
  // These totals are written out on purpose as literals: adding or removing a message, or giving
  // one its first argument, means updating them here.
  EXPECT_EQ(en.entries().size(), 314u);
  EXPECT_EQ(kMessageIdCount, 314);
  EXPECT_EQ(kMessageIdsWithArguments, 85);
  std::set<std::string> enIds, ruIds;
  for (const auto& [id, entry] : en.entries()) enIds.insert(id);
  for (const auto& [id, entry] : ru.entries()) ruIds.insert(id);
  EXPECT_EQ(enIds, ruIds);
  int functions = 0;
  for (const auto& [id, entry] : en.entries()) {
    const MessageEntry* other = ru.lookup(id);
    // An id absent from the Russian catalogue has already failed the set comparison above;
    // skipping it avoids dereferencing null.
    if (!other) continue;
    EXPECT_EQ(entry.isFunction(), other->isFunction()) << id;
    EXPECT_EQ(entry.arity(), other->arity()) << id;
    functions += entry.isFunction();
  }
  EXPECT_EQ(functions, 85);
}

TEST_F(AppStringsTest, TextFunctionsUseEachArgumentOnce) {
  AppStrings::load(russian());  // plural entries choose their form by the current locale
  for (const MessageCatalogue* catalogue :
       {&EnglishCatalogue::messages(), &RussianCatalogue::messages()}) {
    for (const auto& [id, entry] : catalogue->entries()) {
      // bannerGiveAway is left out because its argument is a count that selects the plural form,
      // which a text marker can't do.
      if (!entry.isFunction() || id == "bannerGiveAway") continue;
      std::vector<MessageArg> args;
      for (int i = 0; i < entry.arity(); ++i) args.push_back("@" + std::to_string(i) + "@");
      const std::string text = entry.apply(args);
      for (int i = 0; i < entry.arity(); ++i) {
        const std::string marker = "@" + std::to_string(i) + "@";
        const size_t at = text.find(marker);
        EXPECT_NE(at, std::string::npos) << catalogue->localeName() << " " << id << " " << i;
        // When the marker was missing, at is npos and at + 1 wraps to 0, so this search finds
        // nothing either and only the check above fails. Otherwise it looks for a second use after
        // the first.
        EXPECT_EQ(text.find(marker, at + 1), std::string::npos) << catalogue->localeName() << id;
      }
    }
  }
}

TEST_F(AppStringsTest, ArgumentTexts) {
  AppStrings::load(Locale{"de", std::nullopt, std::nullopt});
  const AppStrings& s = AppStrings::current();
  EXPECT_EQ(s.logBid("Anna", 120), "Anna bid 120");
  EXPECT_EQ(s.logScore("Anna", "-120", -40), "Anna: -120, total -40");

  AppStrings::load(english());
  EXPECT_EQ(s.logGift("A", "B", "C"), "A gave B to C");
  EXPECT_EQ(s.bubbleContract(120), "120");
  EXPECT_EQ(s.bubbleContractDark(120), "120 dark");
  EXPECT_EQ(s.roundBreakdown(60, 120, 180), "60 + 120 = 180");
  EXPECT_EQ(split(s.logRanks(), ','), (std::vector<std::string>{"9", "J", "Q", "K", "10", "A"}));

  AppStrings::load(russian());
  EXPECT_EQ(s.logGift("A", "B", "C"), "A → C: B");
  EXPECT_EQ(s.logGiftUnseen("A", "B"), "A → B: карта");
  EXPECT_EQ(s.logBid("Анна", 120), "Анна: 120");
  EXPECT_EQ(s.bubbleContract(120), "120");
  EXPECT_EQ(s.bubbleContractDark(120), "120 втёмную");
  EXPECT_EQ(s.roundBreakdown(60, 120, 180), "60 + 120 = 180");
  EXPECT_EQ(s.logScore("Анна", "+60", -40), "Анна: +60, итого -40");
  EXPECT_EQ(split(s.logRanks(), ','), (std::vector<std::string>{"9", "В", "Д", "К", "10", "Т"}));
  EXPECT_EQ(s.bidFinal(), "OK");
  // The escapes are the Cyrillic letters О and К, which look like the Latin "OK" expected from
  // bidFinal but compare unequal to it.
  EXPECT_EQ(s.commonOk(), "\u041e\u041a");
}

TEST_F(AppStringsTest, GiveAwayPluralInBothLanguages) {
  struct Case {
    int count;
    const char* english;
    const char* russian;
  };
  // Russian needs three forms: 1 and 21 take "карту", 2 takes "карты", and 0, 5 and 11 take
  // "карт". The pair 11 and 21 shows that the last digit alone does not decide. English uses the
  // singular for 1 only, so 21 gives "cards".
  const Case cases[] = {
      {1, "Give away 1 more card", "Отдайте ещё 1 карту"},
      {2, "Give away 2 more cards", "Отдайте ещё 2 карты"},
      {5, "Give away 5 more cards", "Отдайте ещё 5 карт"},
      {0, "Give away 0 more cards", "Отдайте ещё 0 карт"},
      {21, "Give away 21 more cards", "Отдайте ещё 21 карту"},
      {11, "Give away 11 more cards", "Отдайте ещё 11 карт"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppStrings::load(english()).bannerGiveAway(c.count), c.english);
    EXPECT_EQ(AppStrings::load(russian()).bannerGiveAway(c.count), c.russian);
  }
  // Without any catalogue the getter's own English forms are chosen.
  AppStrings::resetForTesting();
  // Without its country "ru" finds no catalogue, so the count follows English forms despite the
  // Russian language code.
  const AppStrings none = AppStrings::load(Locale{"ru", std::nullopt, std::nullopt});
  EXPECT_EQ(none.bannerGiveAway(1), "Give away 1 more card");
  EXPECT_EQ(none.bannerGiveAway(3), "Give away 3 more cards");
}

}  // namespace
}  // namespace vellisar
