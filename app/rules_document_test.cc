/*
 * Checks the rules parser on small texts, then its white-space set and asset paths, then loading
 * from disk, and last the shipped texts. The parser cases are a table of input and expected
 * sections compared by value. The loading tests write assets into a temporary directory of their
 * own and run the returned future to its end on the main context. The shipped texts are read from
 * the real assets directory and checked for structure, not for wording.
 */
#include "app/rules_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/future.h"
#include "base/task.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

RulesSection section(std::string title, std::vector<RulesBlock> blocks = {}) {
  return RulesSection{std::move(title), std::move(blocks)};
}
// These helpers return the variant type, so blocks of different kinds can share one braced list in
// the expected values.
RulesBlock para(std::string text) { return RulesParagraph{std::move(text)}; }
RulesBlock sub(std::string text) { return RulesSubheading{std::move(text)}; }
RulesBlock list(std::vector<std::string> items) { return RulesBulletList{std::move(items)}; }
RulesBlock table(Rows rows) { return RulesTable{std::move(rows)}; }

// `name` becomes the last part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<RulesSection> expected;
};

class ParseRulesDocument : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRulesDocument, Parses) {
  // Compares titles, block kinds, block order and texts in one go, through the defaulted
  // operator== of each type.
  EXPECT_EQ(parseRulesDocument(GetParam().text), GetParam().expected);
}

// In RowCells the first row goes as the header, "| only |" has too few cells and "|||" has none.
// "| a | b | c |" loses its third cell, "|  | b | c |" gives b and c, and "| --- | x |" counts as
// data because x is no separator. In CommentAcrossLines the cut leaves "a " and " b" on one line,
// hence the two spaces within the paragraph. BulletsSplitTables shows that each table loses its
// own first row, so the second one ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRulesDocument,
    ::testing::Values(
        ParseCase{"EmptyText", "", {}},
        ParseCase{"NoHeadingGivesNoSections", "just text\n- item\n|a|b|\n|c|d|\n", {}},
        ParseCase{"TextBeforeFirstHeadingDropped",
                  "intro\n\n- x\n# One\nbody\n",
                  {section("One", {para("body")})}},
        ParseCase{"HeadingTrimmed", "#   Title  \t\n", {section("Title")}},
        ParseCase{"HashAloneIsParagraph", "# A\n#   \n", {section("A", {para("#")})}},
        ParseCase{"DashAloneIsParagraph", "# A\n- \n", {section("A", {para("-")})}},
        ParseCase{"DoubleHashIsParagraph",
                  "# A\n## Not a heading\n",
                  {section("A", {para("## Not a heading")})}},
        ParseCase{"IndentedLinesAreParagraphs",
                  "# A\n  - item\n  # h\n",
                  {section("A", {para("- item # h")})}},
        ParseCase{"SubheadingTrimmed", "# A\n###   Sub  \n", {section("A", {sub("Sub")})}},
        ParseCase{
            "LinesJoinIntoOneParagraph", "# A\none\n  two  \n", {section("A", {para("one two")})}},
        ParseCase{"BlankLineSplitsParagraphs",
                  "# A\none\n\ntwo\n",
                  {section("A", {para("one"), para("two")})}},
        ParseCase{"MixedBulletMarks",
                  "# A\n- a\n* b\nafter\n",
                  {section("A", {list({"a", "b"}), para("after")})}},
        ParseCase{"ParagraphThenBulletsAreTwoBlocks",
                  "# A\ntext\n- a\n",
                  {section("A", {para("text"), list({"a"})})}},
        ParseCase{"HeaderSeparatorAndTwoRows",
                  "# A\n| h1 | h2 |\n|:---|---:|\n| a | 1 |\n| b | 2 |\n",
                  {section("A", {table({{"a", "1"}, {"b", "2"}})})}},
        ParseCase{"TableWithoutHeaderLosesFirstRow",
                  "# A\n| a | 1 |\n| b | 2 |\n",
                  {section("A", {table({{"b", "2"}})})}},
        ParseCase{"HeaderAndSeparatorOnly",
                  "# A\n| h1 | h2 |\n| --- | --- |\n",
                  {section("A", {table({})})}},
        ParseCase{"RowCells",
                  "# A\n| h | h |\n| only |\n| a | b | c |\n|  | b | c |\n| --- | x |\n|||\n",
                  {section("A", {table({{"a", "b"}, {"b", "c"}, {"---", "x"}})})}},
        ParseCase{"ParagraphSplitsTables",
                  "# A\n|h|1|\n|a|2|\ntext\n|h|3|\n|b|4|\n",
                  {section("A", {table({{"a", "2"}}), para("text"), table({{"b", "4"}})})}},
        ParseCase{"BulletsSplitTables",
                  "# A\n|h|1|\n|a|2|\n- x\n|h|3|\n",
                  {section("A", {table({{"a", "2"}}), list({"x"}), table({})})}},
        ParseCase{
            "CommentAcrossLines", "# A\na <!-- one\ntwo --> b\n", {section("A", {para("a  b")})}},
        ParseCase{
            "CommentsShortestMatch", "# A\nx<!--1-->y<!--2-->z\n", {section("A", {para("xyz")})}},
        ParseCase{"UnclosedCommentStays", "# A\na <!-- b\n", {section("A", {para("a <!-- b")})}},
        ParseCase{"CommentedHeadingGone", "<!--\n# Hidden\n-->\n# Shown\n", {section("Shown")}},
        ParseCase{"ConsecutiveHeadings",
                  "# One\n# Two\ntext\n",
                  {section("One"), section("Two", {para("text")})}},
        ParseCase{"CrLfLineEnds",
                  "# A\r\none\r\ntwo\r\n\r\n- x\r\n|h|h|\r\n|a|b|\r\n",
                  {section("A", {para("one two"), list({"x"}), table({{"a", "b"}})})}},
        // U+00A0, U+2003 and U+3000 are white space to the format; U+200B is not.
        ParseCase{"UnicodeWhiteSpaceTrimmed",
                  "# \u00a0Title\u3000\n- \u2003item\u00a0\n",
                  {section("Title", {list({"item"})})}},
        ParseCase{"ZeroWidthSpaceIsText", "# A\n\u200b\n", {section("A", {para("\u200b")})}},
        ParseCase{"NonBreakingSpaceLineIsSeparator",
                  "# A\none\n\u00a0\ntwo\n",
                  {section("A", {para("one"), para("two")})}},
        ParseCase{"MalformedUtf8KeptAsText", "# A\n\xff \n", {section("A", {para("\xff")})}}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes values from inside the set and close neighbours outside it: 0x08 and 0x0E enclose the
// control range, 0x200B follows 0x200A, 0x2027 comes before 0x2028. 0x1C and 0x1F are controls
// that do not count, and 0x180E, 0x200B and 0x2060 show that being invisible is not enough.
TEST(RulesWhiteSpace, IsTheUnicodeSetNotTheCLocales) {
  for (char32_t c : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                     0x202F, 0x205F, 0x3000, 0xFEFF}) {
    EXPECT_TRUE(isRulesWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x21, 0x84, 0x180E, 0x200B, 0x2027, 0x2060}) {
    EXPECT_FALSE(isRulesWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Mixes one-, two- and three-byte characters at both ends; the spaces between a and b stay.
  EXPECT_EQ(trimRulesText("\ufeff\u2003 a b \u00a0\r"), "a b");
  EXPECT_EQ(rightTrimRulesText("  a \u3000"), "  a");
  // With nothing but white space the right trim already empties the text, and the left trim must
  // cope with that.
  EXPECT_EQ(trimRulesText("\u00a0\u3000"), "");
}

// The match is exact: other case, a region suffix, an empty code or another language all lead to
// the English asset.
TEST(RulesAssetPath, RussianOnlyForExactlyRu) {
  EXPECT_EQ(rulesAssetPath("ru"), "assets/rules/rules_ru.md");
  for (const char* code : {"en", "", "RU", "ru_RU", "uk", "de"}) {
    EXPECT_EQ(rulesAssetPath(code), "assets/rules/rules_en.md") << code;
  }
}

namespace fs = std::filesystem;

// Blocks until the future settles and returns its value; a failed future comes out as an
// exception, which the failure tests rely on. The future is passed as a parameter, not captured,
// so the coroutine frame holds it for itself.
std::vector<RulesSection> await(Future<std::vector<RulesSection>> future) {
  return testing::runTaskOnMainContext(
      [](Future<std::vector<RulesSection>> f) -> Task<std::vector<RulesSection>> {
        co_return co_await f;
      }(future));
}

class LoadRulesDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs in parallel from sharing a directory.
    root_ = fs::temp_directory_path() /
            ("rules_document_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same id may have left; a missing directory is no error
    // here.
    fs::remove_all(root_);
    fs::create_directories(root_ / "rules");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before a test loads it.
    std::ofstream(root_ / "rules" / name, std::ios::binary) << bytes;
  }
  fs::path root_;
};

TEST_F(LoadRulesDocument, ReadsTheAssetOfTheLanguage) {
  write("rules_en.md", "# Cards\n");
  write("rules_ru.md", "# \u041a\u0430\u0440\u0442\u044b\n");
  // The store gets root_ while the files lie in root_/rules, so the leading "assets/" of an asset
  // path stands for the store's root.
  const AssetStore assets(root_);
  EXPECT_EQ(await(loadRulesDocument(assets, "ru")),
            std::vector{section("\u041a\u0430\u0440\u0442\u044b")});
  EXPECT_EQ(await(loadRulesDocument(assets, "en")), std::vector{section("Cards")});
  // No French file is needed: the path for "fr" is the English one.
  EXPECT_EQ(await(loadRulesDocument(assets, "fr")), std::vector{section("Cards")});
}

// SetUp creates the directory but no file, so the first load finds nothing. In the second, 0xC3
// announces a two-byte sequence and 0x28 is no continuation byte. The parser alone would keep such
// bytes as text; the failure comes from decoding ahead of it.
TEST_F(LoadRulesDocument, MissingOrMalformedAssetFails) {
  const AssetStore assets(root_);
  EXPECT_ANY_THROW(await(loadRulesDocument(assets, "en")));
  write("rules_en.md", "# Cards\n\xc3\x28 broken\n");
  EXPECT_ANY_THROW(await(loadRulesDocument(assets, "en")));
}

// The shipped texts: the same sections in both languages, none empty, every block kind used,
// and nothing that reads as a stray markdown construct the format does not know.
TEST(ShippedRules, BothLanguagesParseCleanly) {
  const AssetStore assets(VELLISAR_ASSETS_DIR);
  const auto english = await(loadRulesDocument(assets, "en"));
  const auto russian = await(loadRulesDocument(assets, "ru"));
  ASSERT_FALSE(english.empty());
  // Compares only the number of sections, as the titles differ by language.
  EXPECT_EQ(english.size(), russian.size());
  for (const auto* document : {&english, &russian}) {
    // One flag for each alternative of RulesBlock, indexed by the variant's index; a further
    // alternative needs a larger array.
    bool kinds[4] = {};
    for (const RulesSection& s : *document) {
      EXPECT_FALSE(s.title.empty());
      EXPECT_FALSE(s.blocks.empty()) << s.title;
      for (const RulesBlock& block : s.blocks) {
        kinds[block.index()] = true;
        // The parser keeps lines it does not know as paragraphs, so "## x" would show up here as
        // text starting with "#". Bold marks, links and unclosed comments are caught the same way,
        // wherever they stand in the text.
        const auto unknown = [&](const std::string& text) {
          EXPECT_FALSE(text.starts_with("#") || text.starts_with("-") || text.starts_with("*") ||
                       text.starts_with("|") || text.find("**") != std::string::npos ||
                       text.find("<!--") != std::string::npos ||
                       text.find("](") != std::string::npos || text.empty())
              << s.title << ": " << text;
        };
        if (auto* p = std::get_if<RulesParagraph>(&block)) unknown(p->text);
        if (auto* h = std::get_if<RulesSubheading>(&block)) unknown(h->text);
        if (auto* l = std::get_if<RulesBulletList>(&block)) {
          for (const auto& item : l->items) unknown(item);
        }
        if (auto* t = std::get_if<RulesTable>(&block)) {
          // A table that holds only its header has no rows left after parsing and fails here.
          EXPECT_FALSE(t->rows.empty()) << s.title;
          for (const auto& [left, right] : t->rows) {
            unknown(left);
            unknown(right);
          }
        }
      }
    }
    for (bool used : kinds) EXPECT_TRUE(used);
  }
}

TEST(ShippedRules, CrLfCopyParsesTheSame) {
  // Binary mode keeps the line ends as stored, so the copy below is built from the file's real
  // bytes.
  std::ifstream in(fs::path(VELLISAR_ASSETS_DIR) / "rules" / "rules_en.md", std::ios::binary);
  const std::string lf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string crlf;
  for (char c : lf) {
    // Puts a carriage return before each line feed. It counts as white space and falls to the
    // right trim of each line, so blank lines stay blank and both texts give equal sections.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(parseRulesDocument(crlf), parseRulesDocument(lf));
}

}  // namespace
}  // namespace vellisar
