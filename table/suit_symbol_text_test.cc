/*
 * Checks how text is cut at suit symbols and which picture name each symbol gets, without a label
 * or any image files.
 */
#include "table/suit_symbol_text.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(SuitSymbolTextTest, SymbolsArePiecesOfTheirOwnAndTextBetweenThemIsKept) {
  using P = std::vector<SuitTextPiece>;
  struct Case {
    const char* text;
    P pieces;
  };
  const Case cases[] = {
      {"K\u2665 Q\u2665", P{{"K", false}, {"\u2665", true}, {" Q", false}, {"\u2665", true}}},
      {"\u2660", P{{"\u2660", true}}},
      {"\u2663\u2666", P{{"\u2663", true}, {"\u2666", true}}},
      {"Ann passed", P{{"Ann passed", false}}},
      {"", P{}},
      // Other symbols and Cyrillic stay text; a cut sequence at the end is kept as it is.
      {"\u2664 \u0422\u0443\u0437\u2665",
       P{{"\u2664 \u0422\u0443\u0437", false}, {"\u2665", true}}},
      {"a\xE2\x99", P{{"a\xE2\x99", false}}},
  };
  // "♤" differs from "♠" only in its last byte, so that case shows that whole sequences are
  // compared. The cut case has a lead byte promising three bytes with only two left, which must
  // not read past the end.
  for (const Case& c : cases) EXPECT_EQ(suitSymbolPieces(c.text), c.pieces) << c.text;
  EXPECT_EQ(suitImageName("\u2660"), "spades");
  EXPECT_EQ(suitImageName("\u2663"), "clubs");
  EXPECT_EQ(suitImageName("\u2666"), "diamonds");
  EXPECT_EQ(suitImageName("\u2665"), "hearts");
  EXPECT_EQ(suitImageName("S"), "");
}

}  // namespace
}  // namespace vellisar
