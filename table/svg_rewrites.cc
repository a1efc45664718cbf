/*
 * Rewrites the SVG text of card faces by pattern matching instead of parsing XML. Everything rests
 * on finding self-closed path elements and reading where each one starts; by that position,
 * elements are dropped from a face or copied into a small SVG of their own. The frame rewrite
 * instead reads two open strokes and joins them into one closed rectangle. Each function returns
 * new text and leaves its input alone, and a number that cannot be parsed raises FormatException.
 */
#include "table/svg_rewrites.h"

#include <glib.h>

#include <charconv>
#include <memory>

namespace vellisar {
namespace {

// An SVG element around `body` with the standard namespace and the given view box.
std::string wrapSvg(const char* viewBox, const std::string& body) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  out += viewBox;
  out += "\">";
  out += body;
  out += "</svg>";
  return out;
}

// Byte offsets into the searched text, with the end exclusive.
struct Match {
  size_t start = 0, end = 0;
  std::vector<std::string> groups;  // group 1 onward
};

// A compiled pattern over bytes. GRegex (PCRE) rather than std::regex, whose recursion
// overflows the stack on the long path data of a face.
class Pattern {
 public:
  explicit Pattern(const char* pattern) {
    GError* error = nullptr;
    // Raw mode makes GRegex count bytes and skip UTF-8 checks, so its positions can be used
    // directly with substr().
    regex_ = g_regex_new(pattern, static_cast<GRegexCompileFlags>(G_REGEX_RAW | G_REGEX_OPTIMIZE),
                         static_cast<GRegexMatchFlags>(0), &error);
    if (!regex_) {
      std::string message = error ? error->message : "bad pattern";
      if (error) g_error_free(error);
      throw StateError("cannot compile pattern: " + message);
    }
  }
  ~Pattern() { g_regex_unref(regex_); }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  std::vector<Match> all(const std::string& text, size_t limit = SIZE_MAX) const {
    std::vector<Match> out;
    GMatchInfo* info = nullptr;
    g_regex_match_full(regex_, text.data(), static_cast<gssize>(text.size()), 0,
                       static_cast<GRegexMatchFlags>(0), &info, nullptr);
    while (g_match_info_matches(info) && out.size() < limit) {
      Match m;
      gint s = 0, e = 0;
      g_match_info_fetch_pos(info, 0, &s, &e);
      m.start = static_cast<size_t>(s);
      m.end = static_cast<size_t>(e);
      const int groups = g_match_info_get_match_count(info);
      for (int g = 1; g < groups; ++g) {
        gint gs = -1, ge = -1;
        g_match_info_fetch_pos(info, g, &gs, &ge);
        // A group that took no part in the match reports -1 and is stored as an empty string, so
        // later groups keep their index.
        m.groups.push_back(gs < 0 ? std::string() : text.substr(gs, ge - gs));
      }
      out.push_back(std::move(m));
      if (!g_match_info_next(info, nullptr)) break;
    }
    // GRegex fills in the match info even when nothing matched, so it is freed on every path.
    g_match_info_free(info);
    return out;
  }
  std::optional<Match> first(const std::string& text) const {
    auto m = all(text, 1);
    if (m.empty()) return std::nullopt;
    return std::move(m.front());
  }

 private:
  GRegex* regex_;
};

// No ">" may occur before the closing "/>", which keeps a match inside one tag; a path with a
// separate closing tag is not found. Like the patterns below, it is compiled once, on first use.
const Pattern& pathPattern() {
  static const Pattern p("<path[^>]*/>");
  return p;
}
const Pattern& startPattern() {
  // The space before the d keeps attributes that merely end in that letter, such as id, from
  // matching.
  static const Pattern p(" d=\"M\\s*(-?[\\d.]+)[ ,](-?[\\d.]+)");
  return p;
}
const Pattern& translatePattern() {
  static const Pattern p("translate\\((-?[\\d.]+)[ ,]+(-?[\\d.]+)\\)");
  return p;
}
const Pattern& framePattern() {
  // The groups are x, y, the H or h, its number and the V value. Only paths with a single
  // horizontal and then a single absolute vertical run fit.
  static const Pattern p(
      "<path[^>]* d=\"M(-?[\\d.]+),(-?[\\d.]+)([Hh])(-?[\\d.]+)V(-?[\\d.]+)\"[^>]*/>");
  return p;
}

// The whole text as a decimal.
double decimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The patterns also let through text like "1.2.3", of which only "1.2" would parse, so any
  // leftover is an error.
  if (ec != std::errc() || ptr != end) throw FormatException("Invalid double");
  return value;
}

std::string decimalText(double v) {
  char buf[32];
  // Gives the shortest text that reads back as the same value, with a point in every locale: 12.0
  // becomes "12".
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? ptr : buf);
}

// The limits are exclusive: a start at (32, 109) is in the upper left corner, one at (33, 109) is
// not.
bool inCorner(PathStart p) { return (p.x < 33 && p.y < 110) || (p.x > 297 && p.y > 372); }

}  // namespace

std::vector<std::string> pathElements(const std::string& svg) {
  std::vector<std::string> out;
  for (const auto& m : pathPattern().all(svg)) out.push_back(svg.substr(m.start, m.end - m.start));
  return out;
}

std::optional<PathStart> pathStart(const std::string& element) {
  const auto m = startPattern().first(element);
  if (!m) return std::nullopt;
  PathStart p{decimal(m->groups[0]), decimal(m->groups[1])};
  // A start of 10,20 under translate(5,-3) counts as 15,17. Other kinds of transform are not taken
  // into account.
  if (const auto t = translatePattern().first(element)) {
    p.x += decimal(t->groups[0]);
    p.y += decimal(t->groups[1]);
  }
  return p;
}

std::string dropCornerMarks(const std::string& svg) {
  std::string out;
  size_t copied = 0;
  for (const auto& m : pathPattern().all(svg)) {
    const std::string element = svg.substr(m.start, m.end - m.start);
    // Skipping leaves the copy position alone, so a kept element goes out with the next stretch of
    // text. Elements with the word stroke anywhere, or without a readable start, are kept.
    if (element.find("stroke") != std::string::npos) continue;
    const auto start = pathStart(element);
    if (!start || !inCorner(*start)) continue;
    out.append(svg, copied, m.start - copied);
    copied = m.end;
  }
  out.append(svg, copied, std::string::npos);
  return out;
}

std::string mergeFrame(const std::string& svg) {
  const auto strokes = framePattern().all(svg);
  // Any other number of matching strokes means the frame is not the expected pair, and the face is
  // returned unchanged.
  if (strokes.size() != 2) return svg;
  struct Stroke {
    std::string element;
    double x, y, end, endY;
    size_t dataStart, dataEnd;  // of the path data inside the element
  };
  Stroke s[2];
  for (int i = 0; i < 2; ++i) {
    const auto& m = strokes[i];
    const double x = decimal(m.groups[0]), y = decimal(m.groups[1]);
    const double x2 = decimal(m.groups[3]);
    const double endY = decimal(m.groups[4]);
    s[i].element = svg.substr(m.start, m.end - m.start);
    s[i].x = x;
    s[i].y = y;
    // H gives the end itself and h a distance: from x 10, "H300" ends at 300 but "h300" at 310.
    s[i].end = m.groups[2] == "H" ? x2 : x + x2;
    s[i].endY = endY;
    const size_t d = s[i].element.find(" d=\"M");
    // Four characters on from the space is the M, so the old data is replaced from its first
    // command up to the closing quote.
    s[i].dataStart = d + 4;
    s[i].dataEnd = s[i].element.find('"', s[i].dataStart);
  }
  // The upper stroke starts higher; on a tie it is the second.
  const int upper = s[0].y < s[1].y ? 0 : 1;
  const Stroke& u = s[upper];
  const Stroke& l = s[1 - upper];
  // The upper stroke gives top and right, the lower one bottom and left. From M10,5H325V470 and
  // M320,475H5V10 comes M5,5H325V475H5Z.
  const std::string data = "M" + decimalText(l.end) + "," + decimalText(u.y) + "H" +
                           decimalText(u.end) + "V" + decimalText(l.y) + "H" + decimalText(l.end) +
                           "Z";
  const std::string merged = u.element.substr(0, u.dataStart) + data + u.element.substr(u.dataEnd);
  std::string out = svg;
  // Both elements are looked up by content, because the first replacement can shift the offsets
  // found in the original text. The upper one's other attributes carry over to the merged path.
  if (const size_t at = out.find(u.element); at != std::string::npos) {
    out.replace(at, u.element.size(), merged);
  }
  if (const size_t at = out.find(l.element); at != std::string::npos) {
    out.erase(at, l.element.size());
  }
  return out;
}

std::string pipSvg(const std::string& tenSvg) {
  const auto paths = pathElements(tenSvg);
  // The pip is taken by position, as the fifth path, so fewer than five cannot be used.
  if (paths.size() < 5) throw FormatException("ten face has no pip path");
  return wrapSvg("48 18 84 84", paths[4]);
}

std::string indexSvg(const std::string& faceSvg) {
  std::string body;
  for (const auto& element : pathElements(faceSvg)) {
    if (element.find("stroke") != std::string::npos) continue;
    const auto start = pathStart(element);
    // Only the upper left index is wanted, and the height limit of 58 is tighter than the 110 used
    // for corner marks. If nothing qualifies, the result is an SVG without content.
    if (start && start->x < 33 && start->y < 58) body += element;
  }
  return wrapSvg("-1 -1 38 60", body);
}

}  // namespace vellisar
