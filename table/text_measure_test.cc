/*
 * Checks text cutting with two measurers. The fixed one gives every character, the ellipsis
 * included, a width of 10, so each expected cut follows by arithmetic. The Pango one depends on
 * real glyph widths, so its results are mostly compared with each other.
 */
#include "table/text_measure.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(FitTextWithEllipsis, Cases) {
  const FixedWidthTextMeasurer fixed(10);
  struct Case {
    const char* text;
    std::optional<double> limit;
    const char* expected;
  };
  // "Ab  cdef" at 50 has room for four characters and the ellipsis, but the two blanks are then
  // trimmed. "Merlin" at 19 gives nothing, because one letter and the ellipsis need 20.
  const Case cases[] = {
      {"Merlin", 60, "Merlin"},
      {"Merlin", 59, "Merl…"},
      {"Merlin", std::nullopt, "Merlin"},
      {"Ab  cdef", 50, "Ab…"},
      {"Merlin", 0, ""},
      {"Merlin", -3, ""},
      {"Merlin", 9, ""},
      {"Merlin", 19, ""},
      {"  Merlin", 12, "…"},
      {"Баба-яга", 50, "Баба…"},
      {"Змей Горыныч", 60, "Змей…"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string fitted = fitTextWithEllipsis(fixed, c.text, c.limit, panelTextStyle());
    EXPECT_EQ(fitted, c.expected) << c.text << " in " << c.limit.value_or(-1);
    EXPECT_TRUE(g_utf8_validate(fitted.data(), static_cast<gssize>(fitted.size()), nullptr));
  }
}

TEST(FitTextWithEllipsis, MalformedBytesAreCharactersOfTheirOwn) {
  const FixedWidthTextMeasurer fixed(10);
  // A lone continuation byte between two Cyrillic letters.
  const std::string text = "\xD0\x90\x80\xD0\x91\xD0\x92";
  // Four characters need 40, so at 30 two of them stay, the letter and the stray byte, followed by
  // the ellipsis.
  const std::string fitted = fitTextWithEllipsis(fixed, text, 30, panelTextStyle());
  EXPECT_EQ(fitted, "\xD0\x90\x80\xE2\x80\xA6");
}

TEST(PangoTextMeasurer, MeasuresLikeTheEngine) {
  const PangoTextMeasurer pango;
  const Vec2 one = pango.measure("W", panelTextStyle());
  const Vec2 three = pango.measure("WWW", panelTextStyle());
  EXPECT_GT(one.x, 0);
  EXPECT_GT(three.x, 2 * one.x);
  EXPECT_GT(pango.measure("WWW", bubbleTextStyle()).x, three.x);
  EXPECT_EQ(pango.measure("", panelTextStyle()).x, 0);
  const std::string long200(200, 'x');
  const std::string fitted = fitTextWithEllipsis(pango, long200, 120, panelTextStyle());
  EXPECT_LE(pango.measure(fitted, panelTextStyle()).x, 120);
  // The ellipsis is three bytes in UTF-8. Replacing it with one more x and a new ellipsis must
  // overflow, which proves the prefix was the longest.
  EXPECT_GT(pango.measure(fitted.substr(0, fitted.size() - 3) + "x\u2026", panelTextStyle()).x,
            120);
}

}  // namespace
}  // namespace vellisar
