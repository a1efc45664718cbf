/*
 * Exercises the lookup, its entries and the plural choice with small catalogues built on the
 * stack. Each test that needs a lookup creates its own instead of using the shared instance, so no
 * state passes between tests. The catalogues are declared before the lookup that points to them
 * and so outlive it. The table-driven tests switch the locale on a single lookup, which makes it
 * resolve again along the way.
 */
#include "l10n/text_lookup.h"

#include <gtest/gtest.h>

#include "l10n/message_catalogue.h"

namespace vellisar {
namespace {

MessageCatalogue smallCatalogue(const char* localeName, const char* greeting) {
  MessageCatalogue::Entries entries;
  entries.emplace("greeting", MessageEntry::constant(greeting));
  // The pattern names its arguments in reverse, which shows that the entry, not the caller,
  // decides their order.
  entries.emplace("bid", MessageEntry::pattern(2, "{1} <- {0}"));
  return MessageCatalogue(localeName, std::move(entries));
}

TEST(TextLookupTest, PlaceholderAnswersEnglishUntilInstalled) {
  const MessageCatalogue en = smallCatalogue("en", "Hello");
  TextLookup lookup;
  lookup.registerLocale("en", [&](const std::string&) { return &en; });
  lookup.setCurrentLocaleName("en");
  // The search ends at the installed flag before it touches the cache, so this miss cannot hide
  // the catalogue from the read after install.
  EXPECT_EQ(lookup.text("default", "greeting", {}), "default");
  lookup.install();
  EXPECT_EQ(lookup.text("default", "greeting", {}), "Hello");
}

TEST(TextLookupTest, RegistersEachLocaleOnceUnderNameAndCanonicalForm) {
  const MessageCatalogue en = smallCatalogue("en", "Hello");
  std::vector<std::string> asked;
  const CatalogueFinder finder = [&](const std::string& name) {
    asked.push_back(name);
    return &en;
  };
  TextLookup lookup;
  lookup.registerLocale("en-us", finder);
  lookup.registerLocale("en-us", finder);
  // A single element shows two things: the finder receives the canonical name, and the second
  // registration returns before asking it.
  EXPECT_EQ(asked, std::vector<std::string>{"en_US"});
  EXPECT_EQ(lookup.registered("en-us"), &en);
  EXPECT_EQ(lookup.registered("en_US"), &en);

  TextLookup empty;
  // A finder that gives null leaves the registry untouched, so the name stays free for a later
  // registration.
  empty.registerLocale("de", [](const std::string&) { return nullptr; });
  EXPECT_EQ(empty.registered("de"), nullptr);
}

TEST(TextLookupTest, FallsBackToEnglishForMissingCatalogueOrId) {
  const MessageCatalogue en = smallCatalogue("en", "Hello");
  TextLookup lookup;
  lookup.install();
  lookup.registerLocale("en", [&](const std::string&) { return &en; });

  const MessageArg args[] = {std::string("Anna"), 120};
  struct Case {
    const char* locale;
    const char* id;
    std::string expected;
  };
  const Case cases[] = {
      {"en", "greeting", "Hello"},
      {"en_US", "greeting", "Hello"},  // matched through its language part
      {"en", "bid", "120 <- Anna"},    // arguments placed where the entry wants them
      {"en", "missing", "default"},
      {"de", "greeting", "default"},
  };
  for (const auto& c : cases) {
    lookup.setCurrentLocaleName(c.locale);
    // The "greeting" entry is a constant of arity 0, and apply throws on any other number of
    // arguments, so only "bid" may receive them.
    const bool withArgs = std::string_view(c.id) == "bid";
    EXPECT_EQ(
        lookup.text("default", c.id,
                    withArgs ? std::span<const MessageArg>(args) : std::span<const MessageArg>()),
        c.expected)
        << c.locale << " " << c.id;
  }
}

TEST(TextLookupTest, RegistrationClearsTheCacheOfItsLocale) {
  const MessageCatalogue ru = smallCatalogue("ru_RU", "Привет");
  TextLookup lookup;
  lookup.install();
  lookup.setCurrentLocaleName("ru_RU");
  // This read caches the missing catalogue for ru_RU; the last expectation would still see "Hello"
  // if registration did not clear it.
  EXPECT_EQ(lookup.text("Hello", "greeting", {}), "Hello");
  lookup.registerLocale("ru_RU", [&](const std::string&) { return &ru; });
  EXPECT_EQ(lookup.text("Hello", "greeting", {}), "Привет");
}

TEST(TextLookupTest, PluralFormsFollowTheLocaleRules) {
  const PluralForms all{"one", "few", "many", "other"};
  // Without `one`, a count of 1 in English skips the shortcut, gets the category "one", finds no
  // form there and ends at "other".
  const PluralForms noOne{std::nullopt, "few", std::nullopt, "other"};
  struct Case {
    const char* locale;
    double count;
    const PluralForms* forms;
    const char* expected;
  };
  // The Russian rows pair counts with the same last digit: 21 and 22 take "one" and "few", but 11
  // and 12 take "many", so the last digit alone does not decide.
  const Case cases[] = {
      {"en", 1, &all, "one"},        {"en", 2, &all, "other"},
      {"en", 0, &all, "other"},      {"en", 21, &all, "other"},
      {"en", 1, &noOne, "other"},    {"ru_RU", 1, &all, "one"},
      {"ru_RU", 2, &all, "few"},     {"ru_RU", 5, &all, "many"},
      {"ru_RU", 0, &all, "many"},    {"ru_RU", 11, &all, "many"},
      {"ru_RU", 21, &all, "one"},    {"ru_RU", 22, &all, "few"},
      {"ru_RU", 12, &all, "many"},   {"ru_RU", 1.5, &all, "other"},
      {"ru_RU", 5, &noOne, "other"},  // no many form: other
      {"sl", 2, &all, "few"},         // CLDR "two" takes the few form
      {"fr", 0, &all, "one"},         // French counts 0 as one
      {"xx_YY", 3, &all, "other"},    // no rules: the default set
  };
  // No install is needed here: without an id pluralText does not search a catalogue, and the rules
  // depend only on the current locale name.
  TextLookup lookup;
  for (const auto& c : cases) {
    lookup.setCurrentLocaleName(c.locale);
    EXPECT_EQ(lookup.pluralText(c.count, *c.forms, std::nullopt, {}), c.expected)
        << c.locale << " " << c.count;
  }
}

TEST(TextLookupTest, PluralCatalogueEntryDecidesFirst) {
  MessageCatalogue::Entries entries;
  entries.emplace("cards", MessageEntry::pattern(1, "catalogue {0}"));
  const MessageCatalogue en("en", std::move(entries));
  TextLookup lookup;
  lookup.install();
  lookup.registerLocale("en", [&](const std::string&) { return &en; });
  lookup.setCurrentLocaleName("en");
  const MessageArg args[] = {1};
  // The count is 1 and a `one` form is given, so "catalogue 1" can only appear if the id is tried
  // before the shortcut. The unknown id on the next line then falls through to "one".
  EXPECT_EQ(lookup.pluralText(1, {"one", {}, {}, "other"}, "cards", args), "catalogue 1");
  EXPECT_EQ(lookup.pluralText(1, {"one", {}, {}, "other"}, "absent", args), "one");
}

TEST(MessageEntryTest, ArgumentsAndErrors) {
  const MessageArg args[] = {-40, std::string("x")};
  EXPECT_EQ(formatMessage("{1}: {0}, {0}", args), "x: -40, -40");
  // Two arguments allow the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(formatMessage("{2}", args), std::out_of_range);
  // Here apply rejects two arguments for an arity of 1 before the pattern is filled.
  EXPECT_THROW(MessageEntry::pattern(1, "{0}").apply(args), std::invalid_argument);
  EXPECT_EQ(MessageEntry::constant("plain").apply({}), "plain");
  const MessageArg text[] = {std::string("two")};
  // One argument passes the arity check, so the error comes from the callable, which tests the
  // type before it fills a form or reaches the shared lookup.
  EXPECT_THROW(pluralEntry({std::nullopt, {}, {}, "{0}"}).apply(text), std::invalid_argument);
}

}  // namespace
}  // namespace vellisar
