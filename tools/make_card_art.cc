// Draws every card asset from code: the 24 faces (Russian indices) and the English court cards
// and aces, cover, back, the court-card atlas with the card shadow, and the status icons.
// Usage: make_card_art OUTPUT_ASSETS_DIR. The same build writes the same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "engine2d/picture.h"

namespace vellisar {
namespace {

namespace fs = std::filesystem;

// Face geometry: a view box 330 wide at the face's 84:129.
constexpr double kW = 330;
// Evaluates to about 506.79, which keeps the view box in the same proportion as the 84 by 129 size
// faceSvg asks for, so the face scales equally in both directions.
constexpr double kH = 330.0 * 129.0 / 84.0;

// Formats a coordinate with at most two decimals and drops trailing zeros: 84 becomes "84.00",
// then "84.", then "84". Because the dot is always printed, the stripping stops there and cannot
// eat the zeros of a whole number such as 100.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.001 rounds to "-0.00" and is stripped to "-0"; writing it as "0"
  // gives both zeros the same text.
  if (s == "-0") s = "0";
  return s;
}

struct P {
  double x, y;
};

std::string pt(P p) { return num(p.x) + "," + num(p.y); }

// A filled outline: subpaths of points joined by straight lines or cubic segments.
struct Outline {
  // SVG path data, made of absolute M, L, C and Z commands with comma-joined pairs. halfTurn reads
  // this text back, so a command with a single coordinate must not be added here.
  std::string d;
  void moveTo(P p) { d += (d.empty() ? "M" : " M") + pt(p); }
  void lineTo(P p) { d += " L" + pt(p); }
  void curveTo(P a, P b, P c) { d += " C" + pt(a) + " " + pt(b) + " " + pt(c); }
  void close() { d += " Z"; }
  // Needs at least one point, as ps[0] is read unconditionally.
  void polygon(const std::vector<P>& ps) {
    moveTo(ps[0]);
    for (size_t i = 1; i < ps.size(); ++i) lineTo(ps[i]);
    close();
  }
};

// Glyph skeletons in a unit box (y down), turned into outlines of a given stroke width: every
// segment a quad and every vertex a round joint, all wound the same way so they unite.
using Stroke = std::vector<P>;

// Samples an ellipse arc into n segments, so n + 1 points with both ends included. Angles are in
// degrees and y points down: -90 is the top, 0 the right, and growing angles run clockwise on
// screen.
std::vector<P> arc(double cx, double cy, double rx, double ry, double a0, double a1, int n) {
  std::vector<P> ps;
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + (a1 - a0) * i / n) * std::numbers::pi / 180;
    ps.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return ps;
}

// Concatenates the parts into one continuous stroke, so a straight segment links the end of each
// part to the start of the next. In the J, the point (0.75, 0) followed by an arc starting at
// (0.75, 0.7) yields the vertical stem.
Stroke join(std::initializer_list<std::vector<P>> parts) {
  Stroke s;
  for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

// Returns the strokes of one character; separate strokes are not linked to each other. A character
// without a case gives an empty list, and strokeGlyph then draws nothing, without an error.
std::vector<Stroke> glyph(char32_t c) {
  switch (c) {
    case U'1':
      return {{{0.1, 0.25}, {0.6, 0}, {0.6, 1}}};
    case U'0':
      return {arc(0.5, 0.5, 0.5, 0.5, -90, 270, 24)};
    case U'9':
      // The tail runs from (1, 0.3) on the ring's right edge straight down to (1, 0.62), where the
      // arc begins, and curls under to the left.
      return {arc(0.5, 0.3, 0.5, 0.3, -90, 270, 20),
              join({{{1, 0.3}}, arc(0.45, 0.62, 0.55, 0.38, 0, 110, 8)})};
    case U'J':
      return {{{0.25, 0}, {1, 0}}, join({{{0.75, 0}}, arc(0.4, 0.7, 0.35, 0.3, 0, 180, 10)})};
    case U'Q':
      return {arc(0.5, 0.46, 0.5, 0.46, -90, 270, 24), {{0.55, 0.68}, {1, 1}}};
    case U'K':
    case U'\u041A':  // К
      return {{{0.05, 0}, {0.05, 1}}, {{0.95, 0}, {0.1, 0.56}}, {{0.36, 0.38}, {1, 1}}};
    case U'A':
      return {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.22, 0.64}, {0.78, 0.64}}};
    case U'\u0412':  // В
      // A single stroke: up the stem, along the top, round the upper bowl, back along the middle
      // bar to the stem, out again, round the lower bowl and back to the stem's foot.
      return {join({{{0.05, 1}, {0.05, 0}, {0.5, 0}},
                    arc(0.5, 0.23, 0.4, 0.23, -90, 90, 8),
                    {{0.05, 0.46}, {0.55, 0.46}},
                    arc(0.55, 0.73, 0.45, 0.27, -90, 90, 8),
                    {{0.05, 1}}})};
    case U'\u0414':  // Д
      return {{{0.3, 0}, {0.85, 0}, {0.85, 0.8}},
              {{0.3, 0}, {0.25, 0.5}, {0.08, 0.8}},
              {{0, 1}, {0, 0.8}, {1, 0.8}, {1, 1}}};
    case U'\u0422':  // Т
      return {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}};
  }
  return {};
}

// Shoelace sum over the closed polygon; the modulo pairs the last point with the first. With y
// down, a positive result means the points run clockwise on screen: (0,0), (1,0), (1,1), (0,1)
// gives +1.
double signedArea(const std::vector<P>& ps) {
  double a = 0;
  for (size_t i = 0; i < ps.size(); ++i) {
    const P& p = ps[i];
    const P& q = ps[(i + 1) % ps.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// SVG fills by the nonzero rule unless told otherwise, so overlapping pieces wound alike merge,
// while opposite windings would cancel and leave holes. The points are taken by value because they
// may be reversed here.
void addWound(Outline& out, std::vector<P> ps) {
  if (signedArea(ps) < 0) std::reverse(ps.begin(), ps.end());
  out.polygon(ps);
}

// Draws the glyph's skeleton into the box (x, y, w, h) with the given stroke width.
void strokeGlyph(Outline& out, char32_t c, double x, double y, double w, double h, double width) {
  const double r = width / 2;
  // Insets the skeleton by half the stroke width, so that the ink and not just the centre line
  // stays within the box: unit 0 lands on x + r and unit 1 on x + w - r.
  auto map = [&](P p) { return P{x + r + p.x * (w - width), y + r + p.y * (h - width)}; };
  for (const auto& stroke : glyph(c)) {
    for (size_t i = 0; i + 1 < stroke.size(); ++i) {
      const P a = map(stroke[i]), b = map(stroke[i + 1]);
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Consecutive points can coincide, as in the В, where the arc starts at the point listed
      // just before it. Dividing by that length would put meaningless numbers into the path.
      if (len < 1e-9) continue;
      // The segment's normal scaled to half the stroke width. The quad is the segment shifted by
      // it to both sides; in this point order its area comes out negative, so addWound reverses it
      // to match the joints.
      const double nx = -(b.y - a.y) / len * r, ny = (b.x - a.x) / len * r;
      addWound(
          out,
          {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    // A twelve-sided disc on each point rounds the stroke ends and fills the wedge that two quads
    // leave open at the outside of a bend.
    for (const P& s : stroke) {
      const P m = map(s);
      std::vector<P> joint;
      for (int k = 0; k < 12; ++k) {
        const double a = k * std::numbers::pi / 6;
        joint.push_back({m.x + r * std::cos(a), m.y + r * std::sin(a)});
      }
      addWound(out, joint);
    }
  }
}

// Suit shapes in a unit box, as outlines of cubic segments.
enum class Suit { hearts, diamonds, clubs, spades };
constexpr char kSuitLetters[] = {'h', 'd', 'c', 's'};
constexpr const char* kSuitNames[] = {"hearts", "diamonds", "clubs", "spades"};

bool isRed(Suit s) { return s == Suit::hearts || s == Suit::diamonds; }
std::string inkOf(Suit s) { return isRed(s) ? "#d8262e" : "#141414"; }

// Appends a circle as four cubic quarter arcs, clockwise from the top. Each control point goes
// through f on its own, which keeps the shape right as long as f only shifts, scales or turns.
void circle(Outline& out, const std::function<P(P)>& f, double cx, double cy, double r) {
  // The usual handle length, as a share of the radius, for which a cubic segment closely follows a
  // quarter circle.
  constexpr double k = 0.5523;
  out.moveTo(f({cx, cy - r}));
  out.curveTo(f({cx + k * r, cy - r}), f({cx + r, cy - k * r}), f({cx + r, cy}));
  out.curveTo(f({cx + r, cy + k * r}), f({cx + k * r, cy + r}), f({cx, cy + r}));
  out.curveTo(f({cx - k * r, cy + r}), f({cx - r, cy + k * r}), f({cx - r, cy}));
  out.curveTo(f({cx - r, cy - k * r}), f({cx - k * r, cy - r}), f({cx, cy - r}));
  out.close();
}

// The suit's shape in the box (x, y, size, size); upside down for the lower half of a face.
std::string suitPath(Suit s, double x, double y, double size, bool turned = false) {
  const std::function<P(P)> f = [=](P p) {
    // A half turn about the middle of the unit box, done before scaling: the tip of a heart at
    // (0.5, 1) moves to (0.5, 0), while the pip stays in the same box on the card.
    if (turned) p = {1 - p.x, 1 - p.y};
    return P{x + p.x * size, y + p.y * size};
  };
  Outline o;
  switch (s) {
    case Suit::hearts:
      o.moveTo(f({0.5, 0.24}));
      o.curveTo(f({0.42, 0.06}), f({0.2, 0.02}), f({0.08, 0.14}));
      o.curveTo(f({-0.04, 0.27}), f({0.0, 0.48}), f({0.14, 0.62}));
      o.curveTo(f({0.27, 0.75}), f({0.42, 0.85}), f({0.5, 1}));
      o.curveTo(f({0.58, 0.85}), f({0.73, 0.75}), f({0.86, 0.62}));
      o.curveTo(f({1.0, 0.48}), f({1.04, 0.27}), f({0.92, 0.14}));
      o.curveTo(f({0.8, 0.02}), f({0.58, 0.06}), f({0.5, 0.24}));
      o.close();
      break;
    case Suit::diamonds:
      o.moveTo(f({0.5, 0}));
      o.curveTo(f({0.62, 0.2}), f({0.75, 0.36}), f({0.9, 0.5}));
      o.curveTo(f({0.75, 0.64}), f({0.62, 0.8}), f({0.5, 1}));
      o.curveTo(f({0.38, 0.8}), f({0.25, 0.64}), f({0.1, 0.5}));
      o.curveTo(f({0.25, 0.36}), f({0.38, 0.2}), f({0.5, 0}));
      o.close();
      break;
    case Suit::clubs:
      // The three leaves and the stem are separate overlapping subpaths. All run clockwise, so the
      // nonzero fill joins them into one shape; reversing one would punch holes where they
      // overlap.
      circle(o, f, 0.5, 0.27, 0.22);
      circle(o, f, 0.25, 0.6, 0.22);
      circle(o, f, 0.75, 0.6, 0.22);
      o.moveTo(f({0.45, 0.45}));
      o.lineTo(f({0.55, 0.45}));
      o.curveTo(f({0.56, 0.75}), f({0.62, 0.92}), f({0.7, 1}));
      o.lineTo(f({0.3, 1}));
      o.curveTo(f({0.38, 0.92}), f({0.44, 0.75}), f({0.45, 0.45}));
      o.close();
      break;
    case Suit::spades:
      o.moveTo(f({0.5, 0}));
      o.curveTo(f({0.62, 0.18}), f({0.98, 0.38}), f({0.98, 0.62}));
      o.curveTo(f({0.98, 0.82}), f({0.72, 0.9}), f({0.55, 0.72}));
      o.curveTo(f({0.56, 0.85}), f({0.62, 0.94}), f({0.7, 1}));
      o.lineTo(f({0.3, 1}));
      o.curveTo(f({0.38, 0.94}), f({0.44, 0.85}), f({0.45, 0.72}));
      o.curveTo(f({0.28, 0.9}), f({0.02, 0.82}), f({0.02, 0.62}));
      o.curveTo(f({0.02, 0.38}), f({0.38, 0.18}), f({0.5, 0}));
      o.close();
      break;
  }
  return o.d;
}

std::string pathElement(const std::string& d, const std::string& fill) {
  return "<path d=\"" + d + "\" fill=\"" + fill + "\"/>\n";
}

// The same outline turned by a half turn around the face's centre.
std::string halfTurn(const std::string& d) {
  std::string out;
  size_t i = 0;
  bool isX = true;
  while (i < d.size()) {
    const char c = d[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      size_t j = i;
      while (j < d.size() && ((d[j] >= '0' && d[j] <= '9') || d[j] == '-' || d[j] == '.')) ++j;
      const double v = std::stod(d.substr(i, j - i));
      out += num(isX ? kW - v : kH - v);
      isX = !isX;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The 9 and 10 are the same in both languages, which is why run writes English versions from the
// jack upwards. The ten is the one index with two characters, and indexPath tells it apart by that
// length.
std::u32string indexLetters(int rank, bool english) {
  switch (rank) {
    case 9:
      return U"9";
    case 10:
      return U"10";
    case 11:
      return english ? U"J" : U"\u0412";
    case 12:
      return english ? U"Q" : U"\u0414";
    case 13:
      return english ? U"K" : U"\u041A";
    default:
      // Reached for the ace, rank 14, but equally for any rank without a case above.
      return english ? U"A" : U"\u0422";
  }
}

// The corner index inside (3, 4)-(35, 54): the Russian large index cuts exactly this region.
std::string indexPath(int rank, bool english) {
  Outline o;
  const auto letters = indexLetters(rank, english);
  if (letters.size() == 2) {
    // The ten shares the corner between a 12-wide box for the 1, from x 2 to 14, and a 21-wide box
    // for the 0, from 15 to 36, with a thinner stroke than the single letters get.
    strokeGlyph(o, letters[0], 2, 5, 12, 48, 6);
    strokeGlyph(o, letters[1], 15, 5, 21, 48, 6);
  } else {
    const double w = letters[0] == U'\u0422' || letters[0] == U'1' ? 28 : 30;
    // Centres the letter on x = 19, the same axis as the corner pip (6 + 26 / 2). A 30-wide letter
    // thus fills x 4 to 34 and y 5 to 53.
    strokeGlyph(o, letters[0], 19 - w / 2, 5, w, 48, 7);
  }
  return o.d;
}

// The pip boxes of a face: rows of the tens, and the ace's single large pip.
struct PipBox {
  double x, y, size;
  bool turned;
};

// Lays out four rows of two pips, in columns 48 from either edge, plus centre pips: one for the
// nine, two for the ten. Pips in the lower half are turned. The order counts, since faceSvg emits
// paths in this order and the ten's first box has to be the upper left one.
std::vector<PipBox> pipBoxes(int rank) {
  constexpr double size = 84, inset = 6;
  // The first row starts 18 below the top edge and the last ends 18 above the bottom edge; the
  // other two split the remaining distance in thirds. The tops are about 18, 146.93, 275.86 and
  // 404.79.
  const double rows[] = {18, 18 + (kH - 36 - size) / 3, 18 + 2 * (kH - 36 - size) / 3,
                         kH - 18 - size};
  std::vector<PipBox> boxes;
  auto add = [&](double x, double y, bool turned) {
    // Callers give the corner of an 84-unit cell, and the pip is drawn 6 units inside it, 72 wide.
    // The cell at (48, 18) therefore holds a pip box starting at (54, 24).
    boxes.push_back({x + inset, y + inset, size - 2 * inset, turned});
  };
  if (rank == 14) {
    // Centred on the face: 95 + 140 / 2 is 165, half of kW, and the top is half the size above the
    // middle.
    boxes.push_back({95, kH / 2 - 70, 140, false});
    return boxes;
  }
  for (int r = 0; r < 4; ++r) {
    add(48, rows[r], r >= 2);
    add(198, rows[r], r >= 2);
  }
  if (rank == 10) {
    // The ten's centre pips sit halfway between rows one and two and rows three and four, at about
    // y 82.46 and 340.32.
    add(123, (rows[0] + rows[1]) / 2, false);
    add(123, (rows[2] + rows[3]) / 2, true);
  } else {
    add(123, kH / 2 - size / 2, false);
  }
  return boxes;
}

// w and h set the drawing's own units, width and height its nominal size. Keep the two pairs in
// one proportion, or the picture gets empty margins: 360 by 540 at 108 by 162 divides both by the
// same amount.
std::string svgHeader(double w, double h, double width, double height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(w) + " " + num(h) +
         "\" width=\"" + num(width) + "\" height=\"" + num(height) + "\">\n";
}

// One face: corner index and pip (path 1 and 2), their half-turned copies (3 and 4), the
// pips (the ten's first, path 5, in (48, 18)-(132, 102)), then the two frame strokes.
std::string faceSvg(int rank, Suit suit, bool english) {
  const std::string ink = inkOf(suit);
  std::string svg = svgHeader(kW, kH, 84, 129);
  const std::string index = indexPath(rank, english);
  const std::string cornerPip = suitPath(suit, 6, 62, 26);
  svg += pathElement(index, ink);
  svg += pathElement(cornerPip, ink);
  svg += pathElement(halfTurn(index), ink);
  svg += pathElement(halfTurn(cornerPip), ink);
  // Jacks, queens and kings get no pips, so the middle of their faces holds nothing but the frame;
  // their figures are drawn in the atlas instead.
  if (rank == 9 || rank == 10 || rank == 14) {
    for (const auto& b : pipBoxes(rank))
      svg += pathElement(suitPath(suit, b.x, b.y, b.size, b.turned), ink);
  }
  // The frame: an upper stroke along the top and right, a lower one along the bottom and left.
  const std::string frame = "\" fill=\"none\" stroke=\"#6b6b6b\" stroke-width=\"3\"/>\n";
  // The side strokes stop at mid-height, about 253.39, and the second path is the half turn of the
  // first. The frame therefore stays open beside the two corner indices, at the upper left and
  // lower right.
  svg += "<path d=\"M42,10H288V" + num(kH / 2) + frame;
  svg += "<path d=\"M288," + num(kH - 10) + "H42V" + num(kH / 2) + frame;
  svg += "</svg>\n";
  return svg;
}

std::string coverSvg() {
  // The border is 3 wide and centred on its outline, so an inset of 1.5 puts its outer edge
  // exactly on the view box instead of being cut off.
  return svgHeader(360, 540, 108, 162) +
         "<rect x=\"1.5\" y=\"1.5\" width=\"357\" height=\"537\" rx=\"30\" fill=\"#ffffff\" "
         "stroke=\"#b4b4b4\" stroke-width=\"3\"/>\n</svg>\n";
}

std::string backSvg() {
  std::string svg = svgHeader(360, 540, 108, 162);
  // The clip has the same rectangle and corner radius as the wine panel drawn below; change them
  // together, or the lattice spills over the white rim or stops short of it.
  svg +=
      "<defs><clipPath id=\"inner\"><rect x=\"18\" y=\"18\" width=\"324\" height=\"504\" "
      "rx=\"16\"/></clipPath></defs>\n";
  svg +=
      "<rect x=\"1.5\" y=\"1.5\" width=\"357\" height=\"537\" rx=\"30\" fill=\"#ffffff\" "
      "stroke=\"#b4b4b4\" stroke-width=\"3\"/>\n";
  svg += "<rect x=\"18\" y=\"18\" width=\"324\" height=\"504\" rx=\"16\" fill=\"#7d1a2a\"/>\n";
  std::string lattice;
  // Each step adds one diagonal in each direction, 36 units from the last. For k = 0 they run from
  // (0, 0) to (540, 540) and from (360, 0) to (-180, 540); the parts beyond the panel are clipped
  // away.
  for (int k = -12; k <= 12; ++k) {
    const double o = k * 36.0;
    lattice += "M" + num(o) + ",0L" + num(o + 540) + ",540M" + num(o + 360) + ",0L" + num(o - 180) +
               ",540";
  }
  svg += "<g clip-path=\"url(#inner)\"><path d=\"" + lattice +
         "\" fill=\"none\" stroke=\"#a8394a\" stroke-width=\"4\"/></g>\n";
  svg +=
      "<rect x=\"30\" y=\"30\" width=\"300\" height=\"480\" rx=\"10\" fill=\"none\" "
      "stroke=\"#e9c46a\" stroke-width=\"4\"/>\n";
  svg +=
      "<path d=\"M180,170L260,270L180,370L100,270Z\" fill=\"#7d1a2a\" stroke=\"#e9c46a\" "
      "stroke-width=\"6\"/>\n";
  svg +=
      "<circle cx=\"180\" cy=\"270\" r=\"34\" fill=\"none\" stroke=\"#e9c46a\" "
      "stroke-width=\"6\"/>\n";
  svg += "</svg>\n";
  return svg;
}

// The court-card atlas: one cell per jack, queen and king (a half-figure, drawn for the upper
// half of the card; the table shows it again turned for the lower half) and the shadow strip.
constexpr int kCellW = 228, kCellH = 183, kCellStride = 232, kRowStride = 187;
constexpr int kShadowX = 4 * kCellStride, kShadowW = 20, kShadowH = 270;
// The atlas comes to 952 by 561: the shadow starts right of the four columns at 928, is 20 wide
// and has a 4-wide margin after it.
constexpr int kAtlasW = kShadowX + kShadowW + 4, kAtlasH = 3 * kRowStride;

struct Palette {
  const char* robe;
  const char* trim;
  const char* lining;
};

// Each suit returns from the switch. The empty palette at the end would hold null colour pointers,
// so a new suit needs a case of its own.
Palette paletteOf(Suit s) {
  switch (s) {
    case Suit::hearts:
      return {"#c0303c", "#e8b830", "#f4e2b8"};
    case Suit::diamonds:
      return {"#d0672a", "#2f5fa8", "#f6e6c4"};
    case Suit::clubs:
      return {"#2f6a3a", "#e0b040", "#e8efd8"};
    case Suit::spades:
      return {"#2c3e78", "#c83a3a", "#e2e6f2"};
  }
  return {};
}

// Draws one figure in cell coordinates, with ox and oy as the cell's upper left corner and x = 114
// as its axis. Later shapes cover earlier ones, so the order of the steps is part of the picture:
// the head hides the top of the neck, and the queen's hair falls over the robe.
std::string courtCell(int rank, Suit suit, double ox, double oy) {
  const Palette p = paletteOf(suit);
  auto at = [&](double x, double y) { return num(ox + x) + "," + num(oy + y); };
  std::string g;
  // The panel lies within the face's frame (x 20 to 208 of the cell), down to the card's middle.
  g += "<rect x=\"" + num(ox + 20) + "\" y=\"" + num(oy) + "\" width=\"188\" height=\"" +
       num(kCellH) + "\" fill=\"" + p.lining + "\"/>\n";
  // Shoulders and robe.
  g += "<path d=\"M" + at(40, 183) + " C" + at(40, 140) + " " + at(70, 118) + " " + at(114, 116) +
       " C" + at(158, 118) + " " + at(188, 140) + " " + at(188, 183) + " Z\" fill=\"" + p.robe +
       "\"/>\n";
  g += "<path d=\"M" + at(100, 118) + " L" + at(114, 183) + " L" + at(128, 118) + " Z\" fill=\"" +
       p.trim + "\"/>\n";
  g += "<path d=\"M" + at(40, 170) + " L" + at(188, 170) + "\" stroke=\"" + p.trim +
       "\" stroke-width=\"5\"/>\n";
  // Neck and head.
  g += "<rect x=\"" + num(ox + 104) + "\" y=\"" + num(oy + 96) +
       "\" width=\"20\" height=\"24\" fill=\"#eac29c\"/>\n";
  g += "<ellipse cx=\"" + num(ox + 114) + "\" cy=\"" + num(oy + 76) +
       "\" rx=\"26\" ry=\"31\" fill=\"#f2d2b0\" stroke=\"#7a5030\" stroke-width=\"2\"/>\n";
  g += "<circle cx=\"" + num(ox + 104) + "\" cy=\"" + num(oy + 72) +
       "\" r=\"3\" fill=\"#2a2a2a\"/>\n<circle cx=\"" + num(ox + 124) + "\" cy=\"" + num(oy + 72) +
       "\" r=\"3\" fill=\"#2a2a2a\"/>\n";
  g += "<path d=\"M" + at(106, 90) + " Q" + at(114, 95) + " " + at(122, 90) +
       "\" fill=\"none\" stroke=\"#8a3a30\" stroke-width=\"2.5\"/>\n";
  switch (rank) {
    case 11:  // a cap with a feather
      g += "<path d=\"M" + at(84, 58) + " C" + at(88, 34) + " " + at(140, 34) + " " + at(144, 58) +
           " Z\" fill=\"" + p.robe + "\" stroke=\"" + p.trim + "\" stroke-width=\"3\"/>\n";
      g += "<path d=\"M" + at(138, 46) + " C" + at(160, 20) + " " + at(176, 18) + " " +
           at(184, 10) + " C" + at(174, 30) + " " + at(160, 40) + " " + at(142, 52) +
           " Z\" fill=\"" + p.trim + "\"/>\n";
      break;
    case 12:  // long hair and a small crown
      g += "<path d=\"M" + at(86, 70) + " C" + at(82, 30) + " " + at(146, 30) + " " + at(142, 70) +
           " L" + at(150, 122) + " L" + at(136, 120) + " L" + at(138, 66) + " C" + at(130, 50) +
           " " + at(98, 50) + " " + at(90, 66) + " L" + at(92, 120) + " L" + at(78, 122) +
           " Z\" fill=\"#8a5a2a\"/>\n";
      g += "<path d=\"M" + at(94, 48) + " L" + at(98, 28) + " L" + at(106, 40) + " L" +
           at(114, 24) + " L" + at(122, 40) + " L" + at(130, 28) + " L" + at(134, 48) +
           " Z\" fill=\"" + p.trim + "\"/>\n";
      break;
    default:  // a beard and a tall crown
      // Drawn after the mouth but leaving it visible: the beard's upper edge dips to y 96 on the
      // axis, while the mouth reaches about 92.5 there.
      g += "<path d=\"M" + at(90, 84) + " C" + at(92, 120) + " " + at(136, 120) + " " +
           at(138, 84) + " C" + at(128, 100) + " " + at(100, 100) + " " + at(90, 84) +
           " Z\" fill=\"#6e4a2a\"/>\n";
      g += "<path d=\"M" + at(86, 50) + " L" + at(88, 14) + " L" + at(101, 34) + " L" + at(114, 8) +
           " L" + at(127, 34) + " L" + at(140, 14) + " L" + at(142, 50) + " Z\" fill=\"" + p.trim +
           "\" stroke=\"#8a6a10\" stroke-width=\"2\"/>\n";
      g += "<circle cx=\"" + num(ox + 114) + "\" cy=\"" + num(oy + 38) + "\" r=\"5\" fill=\"" +
           p.robe + "\"/>\n";
      break;
  }
  // The suit the figure holds up at its side.
  g += "<path d=\"" + suitPath(suit, ox + 152, oy + 128, 34) + "\" fill=\"" + inkOf(suit) +
       "\" stroke=\"#ffffff\" stroke-width=\"2\"/>\n";
  // The line between the two halves.
  g += "<path d=\"M" + at(20, 181.5) + " L" + at(208, 181.5) +
       "\" stroke=\"#6b6b6b\" stroke-width=\"3\"/>\n";
  return g;
}

// A named rectangle of the atlas, in whole units measured from the upper left corner.
struct Frame {
  std::string name;
  int x, y, w, h;
};

// Appends a frame for each picture as it draws it, so the list and the drawing come from the same
// numbers. One unit has to equal one pixel for the frames to fit, which is why run renders the
// result at kAtlasW by kAtlasH.
std::string atlasSvg(std::vector<Frame>& frames) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    std::to_string(kAtlasW) + " " + std::to_string(kAtlasH) + "\">\n";
  frames.push_back({"shadow", kShadowX, 0, kShadowW, kShadowH});
  svg +=
      "<defs><linearGradient id=\"shade\" x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\">"
      "<stop offset=\"0\" stop-color=\"#000000\" stop-opacity=\"0\"/>"
      "<stop offset=\"1\" stop-color=\"#000000\" stop-opacity=\"0.45\"/>"
      "</linearGradient></defs>\n";
  svg += "<rect x=\"" + std::to_string(kShadowX) + "\" y=\"0\" width=\"" +
         std::to_string(kShadowW) + "\" height=\"" + std::to_string(kShadowH) +
         "\" rx=\"6\" fill=\"url(#shade)\"/>\n";
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      const int rank = 11 + row;
      const Suit suit = static_cast<Suit>(col);
      const int x = col * kCellStride, y = row * kRowStride;
      // Rows go by rank and columns by suit. Row 1, column 3 is "12s" at x 696, y 187, the same
      // name that run gives the face's file.
      frames.push_back({std::to_string(rank) + kSuitLetters[col], x, y, kCellW, kCellH});
      svg += courtCell(rank, suit, x, y);
    }
  }
  svg += "</svg>\n";
  return svg;
}

// Needs the list that atlasSvg has filled. Names go in without escaping, which suits the plain
// letters and digits used here; a quote or backslash in a name would break the JSON.
std::string atlasJson(const std::vector<Frame>& frames) {
  std::string json = "{\n  \"frames\": [\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    json += "    {\"filename\": \"" + f.name + "\", \"frame\": {\"x\": " + std::to_string(f.x) +
            ", \"y\": " + std::to_string(f.y) + ", \"w\": " + std::to_string(f.w) +
            ", \"h\": " + std::to_string(f.h) + "}}" + (i + 1 < frames.size() ? ",\n" : "\n");
  }
  json +=
      "  ],\n  \"meta\": {\"image\": \"deck.png\", \"size\": {\"w\": " + std::to_string(kAtlasW) +
      ", \"h\": " + std::to_string(kAtlasH) + "}}\n}\n";
  return json;
}

// Status icons, 64 x 64.
std::string iconSvg(const std::string& name) {
  std::string svg = svgHeader(64, 64, 64, 64);
  for (int s = 0; s < 4; ++s) {
    if (name == kSuitNames[s]) {
      svg += "<path d=\"" + suitPath(static_cast<Suit>(s), 6, 6, 52) + "\" fill=\"" +
             inkOf(static_cast<Suit>(s)) + "\" stroke=\"#ffffff\" stroke-width=\"3\"/>\n";
    }
  }
  if (name == "bolt") {
    svg +=
        "<path d=\"M38,3L12,36H29L22,61L52,24H34Z\" fill=\"#f5c518\" stroke=\"#5a4300\" "
        "stroke-width=\"3\" stroke-linejoin=\"round\"/>\n";
  } else if (name == "cask") {
    svg +=
        "<path d=\"M16,6H48C56,20 56,44 48,58H16C8,44 8,20 16,6Z\" fill=\"#9a5b2a\" "
        "stroke=\"#4a2a10\" stroke-width=\"3\"/>\n";
    svg += "<path d=\"M12,18H52M10,32H54M12,46H52\" stroke=\"#3a3a3a\" stroke-width=\"4\"/>\n";
    svg += "<path d=\"M26,8V56M38,8V56\" stroke=\"#6e3e18\" stroke-width=\"2\"/>\n";
  } else if (name == "distr") {
    for (int k = 0; k < 3; ++k) {
      // Tilts the three cards by -18, 0 and 18 degrees about (33, 54), a point 10 below their
      // lower edge, so they spread like a hand of cards, the rightmost on top.
      const double a = (k - 1) * 18;
      svg +=
          "<rect x=\"22\" y=\"10\" width=\"22\" height=\"34\" rx=\"3\" fill=\"#ffffff\" "
          "stroke=\"#333333\" stroke-width=\"2.5\" transform=\"rotate(" +
          num(a) + " 33 54)\"/>\n";
    }
  } else if (name == "complete") {
    svg +=
        "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#2e9e4f\" stroke=\"#14532a\" "
        "stroke-width=\"3\"/>\n";
    svg +=
        "<path d=\"M18,33L28,43L47,22\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"7\" "
        "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
  } else if (name == "failed") {
    svg +=
        "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#d64545\" stroke=\"#6e1a1a\" "
        "stroke-width=\"3\"/>\n";
    svg +=
        "<path d=\"M21,21L43,43M43,21L21,43\" fill=\"none\" stroke=\"#ffffff\" "
        "stroke-width=\"7\" stroke-linecap=\"round\"/>\n";
  } else if (name == "golden") {
    svg +=
        "<circle cx=\"32\" cy=\"32\" r=\"27\" fill=\"#f0c030\" stroke=\"#8a6a10\" "
        "stroke-width=\"3\"/>\n";
    svg +=
        "<circle cx=\"32\" cy=\"32\" r=\"17\" fill=\"none\" stroke=\"#fff2a8\" "
        "stroke-width=\"4\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // Binary mode keeps line ends as they are on Windows too, so the bytes do not depend on the
  // platform.
  std::ofstream out(file, std::ios::binary);
  out << text;
  // A file that could not be opened also leaves the stream in a failed state, so this test after
  // the write catches that case as well. main reports the exception and returns 1.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writePng(const fs::path& file, const std::string& svg, int w, int h) {
  fs::create_directories(file.parent_path());
  Picture::fromSvg(svg, w, h, 1).writePng(file.string());
}

void run(const fs::path& out) {
  for (int s = 0; s < 4; ++s) {
    for (int rank = 9; rank <= 14; ++rank) {
      const std::string name = std::to_string(rank) + kSuitLetters[s];
      writeText(out / (name + ".svg"), faceSvg(rank, static_cast<Suit>(s), false));
      // Only ranks whose index letters differ are written again, which makes 16 English files
      // beside the 24 in the main folder.
      if (rank >= 11) {
        writeText(out / "cards_en" / (name + ".svg"), faceSvg(rank, static_cast<Suit>(s), true));
      }
    }
  }
  writeText(out / "cover.svg", coverSvg());
  writeText(out / "back.svg", backSvg());
  std::vector<Frame> frames;
  // Must come before atlasJson, because this call fills frames.
  const std::string atlas = atlasSvg(frames);
  writeText(out / "deck.json", atlasJson(frames));
  writePng(out / "images" / "deck.png", atlas, kAtlasW, kAtlasH);
  for (const char* icon : {"bolt", "cask", "distr", "golden", "complete", "failed", "spades",
                           "clubs", "diamonds", "hearts"}) {
    writePng(out / "images" / "status" / (std::string(icon) + ".png"), iconSvg(icon), 64, 64);
  }
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_card_art OUTPUT_ASSETS_DIR\n";
    return 2;
  }
  // File system failures and the error from writeText both derive from std::exception and end
  // here. Files written before the failure stay on disk.
  try {
    vellisar::run(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_card_art: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
