/*
 * Checks the SVG rewrites by comparing whole output strings, so that a changed blank or a lost
 * attribute shows as a failure. Small faces are put together from hand-written path elements,
 * wrapped by one helper and passed through the rewrites. The cases cover start points inside and
 * outside the corner regions, numbers that cannot be read, the joining of frame strokes, the
 * cutting out of pip and index, and a path of extreme length.
 */
#include "table/svg_rewrites.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

std::string svg(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 330 506.79\">" + body + "</svg>";
}

// Hands back the message instead of only noting a throw, so the tests can compare the exact text.
// Any other exception type passes through and fails the test, and "no error" differs from the
// expected message, so a missing throw is noticed too.
std::string invalidDoubleOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FormatException& e) {
    return e.what();
  }
  return "no error";
}

TEST(SvgRewritesTest, CornerMarksGoAndEverythingElseStays) {
  struct Case {
    const char* name;
    std::string element;
    bool dropped;
  };
  // The translate cases turn on the sum: 10 + 40 = 50 is no longer below 33, 50 - 30 = 20 is, and
  // 200 + 100 = 300 with 300 + 80 = 380 passes both 297 and 372. The limits are strict, so a start
  // at y = 110 stays.
  const Case cases[] = {
      {"top-left index", R"(<path d="M10,20 L20,30Z" fill="#000"/>)", true},
      {"blank separator and space after M", R"(<path d="M 10 100 L20,30Z"/>)", true},
      {"bottom-right copy", R"(<path d="M300,400 L310,410Z" fill="#000"/>)", true},
      {"top-left below the corner", R"(<path d="M10,110 L20,30Z"/>)", false},
      {"centre pip", R"(<path d="M100,200 L110,210Z"/>)", false},
      {"bottom-left", R"(<path d="M10,400 L20,410Z"/>)", false},
      {"stroke in any attribute", R"(<path d="M10,20 L20,30Z" style="stroke:none"/>)", false},
      {"stroked frame", R"(<path d="M10,20H300V250" fill="none" stroke="#000"/>)", false},
      {"translate moves it out", R"svg(<path transform="translate(40,0)" d="M10,20Z"/>)svg", false},
      {"translate moves it in", R"svg(<path transform="translate(-30 10)" d="M50,50Z"/>)svg", true},
      {"translate into the far corner",
       R"svg(<path d="M200,300Z" transform="translate(100, 80)"/>)svg", true},
      {"relative move has no start", R"(<path d="m10,20 l5,5z"/>)", false},
      {"no blank before d", R"(<path fill="#000"d="M10,20Z"/>)", false},
  };
  for (const auto& c : cases) {
    // Starts at (150, 250), outside both corners, so it has to survive in each case; a rewrite
    // that removes too much would show here.
    const std::string keep = R"(<path d="M150,250 L160,260Z"/>)";
    const std::string text = svg(c.element + keep);
    const std::string out = dropCornerMarks(text);
    EXPECT_EQ(out, c.dropped ? svg(keep) : text) << c.name;
  }
}

TEST(SvgRewritesTest, NumbersThatAreNoDecimalsFailEveryRewrite) {
  const std::string badStart = svg(R"(<path d="M1.2.3,20 L1,1Z"/>)");
  const std::string badTranslate =
      svg(R"svg(<path transform="translate(1..2,3)" d="M10,20Z"/>)svg");
  // Two strokes are needed to reach the number: with any other count the text comes back as it is.
  const std::string badFrame = svg(R"(<path d="M40,1.2.3H290V250" stroke="#000"/>)"
                                   R"(<path d="M290,496H40V250" stroke="#000"/>)");
  const std::string expected = "FormatException: Invalid double";
  EXPECT_EQ(invalidDoubleOf([&] { dropCornerMarks(badStart); }), expected);
  EXPECT_EQ(invalidDoubleOf([&] { dropCornerMarks(badTranslate); }), expected);
  EXPECT_EQ(invalidDoubleOf([&] { indexSvg(badStart); }), expected);
  EXPECT_EQ(invalidDoubleOf([&] { mergeFrame(badFrame); }), expected);
  // A stroked element is kept before its numbers are read.
  EXPECT_NO_THROW(dropCornerMarks(svg(R"(<path d="M1.2.3,20Z" stroke="#000"/>)")));
}

TEST(SvgRewritesTest, TwoFrameStrokesMergeIntoOneRectangle) {
  // The rectangle takes its top and right side from the upper stroke (y 10, end x 288) and its
  // bottom and left side from the lower one (y 496.8, end x 42). The other attributes are the
  // upper stroke's, which is why the tie below comes out with "#2".
  const std::string upper = R"(<path d="M42,10H288V253.4" fill="none" stroke="#666"/>)";
  const std::string lower = R"(<path d="M288,496.8H42V253.4" fill="none" stroke="#666"/>)";
  EXPECT_EQ(mergeFrame(svg(upper + "<g/>" + lower)),
            svg(R"(<path d="M42,10H288V496.8H42Z" fill="none" stroke="#666"/><g/>)"));
  // Lower first in the text: the upper is still the one that starts higher.
  EXPECT_EQ(mergeFrame(svg(lower + upper)),
            svg(R"(<path d="M42,10H288V496.8H42Z" fill="none" stroke="#666"/>)"));
  // "h" runs by its length.
  EXPECT_EQ(mergeFrame(svg(R"(<path d="M40,10h250V250" stroke="#1"/>)"
                           R"(<path d="M290,500h-250V250" stroke="#2"/>)")),
            svg(R"(<path d="M40,10H290V500H40Z" stroke="#1"/>)"));
  // A tie in y makes the second the upper stroke.
  EXPECT_EQ(mergeFrame(svg(R"(<path d="M10,5H20V9" stroke="#1"/>)"
                           R"(<path d="M30,5H40V9" stroke="#2"/>)")),
            svg(R"(<path d="M20,5H40V5H20Z" stroke="#2"/>)"));
  // One or three strokes: unchanged.
  const std::string one = svg(upper);
  const std::string three = svg(upper + lower + upper);
  EXPECT_EQ(mergeFrame(one), one);
  EXPECT_EQ(mergeFrame(three), three);
}

TEST(SvgRewritesTest, PipAndIndexCutTheirElementsOut) {
  // The order of these six matters: the pip is found by counting paths, stroked ones included, so
  // (60, 24) must stay fifth. For the index, (6, 70) is too low, (10, 20) is stroked, and (30, 50)
  // is still inside.
  const std::string face = svg(R"(<path d="M5,10Z" fill="#1"/>)"     // index
                               R"(<path d="M6,70Z" fill="#2"/>)"     // corner pip
                               R"(<path d="M320,490Z" fill="#3"/>)"  // turned index
                               R"(<path d="M10,20Z" stroke="#4"/>)"  // a stroke in the index region
                               R"(<path d="M60,24Z" fill="#5"/>)"    // the ten's first pip
                               R"(<path d="M30,50 L1,1Z" fill="#6"/>)");
  EXPECT_EQ(pipSvg(face), R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="48 18 84 84">)"
                          R"(<path d="M60,24Z" fill="#5"/></svg>)");
  EXPECT_EQ(indexSvg(face),
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-1 -1 38 60">)"
            R"(<path d="M5,10Z" fill="#1"/><path d="M30,50 L1,1Z" fill="#6"/></svg>)");
  EXPECT_THROW(pipSvg(svg(R"(<path d="M1,1Z"/>)")), FormatException);
}

TEST(SvgRewritesTest, LongPathDataDoesNotExhaustTheMatcher) {
  // Each segment has 9 characters, which makes about 1.8 million in one attribute; a matcher that
  // recursed for each character would run out of stack. The path starts at (10, 20) without a
  // stroke, so the correct result is an empty body.
  std::string d = "M10,20";
  for (int i = 0; i < 200000; ++i) d += " L1.5,2.5";
  const std::string text = svg("<path d=\"" + d + "\" fill=\"#000\"/>");
  EXPECT_EQ(dropCornerMarks(text), svg(""));
}

}  // namespace
}  // namespace vellisar
