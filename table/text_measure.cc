/*
 * Measures text and shortens it to a width limit. fitTextWithEllipsis asks the measurer it is
 * given for the width of the whole text first, then of shortened candidates. Both the cutting and
 * the fixed-width measurer split text through characterEnds, so they agree on what one character
 * is.
 */
#include "table/text_measure.h"

#include <glib.h>

#include <vector>

namespace vellisar {
namespace {

TextStyle ropa(double size, int weight, Color color) {
  TextStyle s;
  s.family = "Ropa";
  s.fontSize = size;
  s.weight = weight;
  s.color = color;
  return s;
}

// Byte offsets of each character's end; malformed bytes count as one character each, so a cut
// never falls inside a well-formed sequence.
std::vector<size_t> characterEnds(std::string_view text) {
  std::vector<size_t> ends;
  size_t i = 0;
  while (i < text.size()) {
    const char* p = text.data() + i;
    // The length is passed because a view need not end in a zero byte. Malformed (-1) and
    // incomplete (-2) sequences keep the step of one byte, so the loop still advances.
    const gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(text.size() - i));
    size_t step = 1;
    if (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2)) {
      step = static_cast<size_t>(g_utf8_next_char(p) - p);
    }
    i += step;
    ends.push_back(i);
  }
  return ends;
}

// A malformed character counts as not blank, so trimming stops at it.
bool isBlankBefore(std::string_view text, size_t end, size_t start) {
  const gunichar c =
      g_utf8_get_char_validated(text.data() + start, static_cast<gssize>(end - start));
  return c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2) && g_unichar_isspace(c);
}

}  // namespace

TextStyle panelTextStyle() { return ropa(15, 400, Color::rgb(0xFFFFFF)); }
TextStyle bubbleTextStyle() { return ropa(17, 700, Color::rgb(0xFFFFFF)); }
TextStyle bannerTextStyle() { return ropa(17, 700, Color::rgb(0xFFF3D6)); }

PangoTextMeasurer::PangoTextMeasurer() : probe_(std::make_unique<TextComponent>()) {}
PangoTextMeasurer::~PangoTextMeasurer() = default;

Vec2 PangoTextMeasurer::measure(std::string_view text, const TextStyle& style) const {
  // The single probe is overwritten by each call, although the method is const.
  probe_->setStyle(style);
  probe_->setText(std::string(text));
  return probe_->measuredSize();
}

Vec2 FixedWidthTextMeasurer::measure(std::string_view text, const TextStyle&) const {
  return {charWidth_ * static_cast<double>(characterEnds(text).size()), lineHeight_};
}

std::string fitTextWithEllipsis(const TextMeasurer& measurer, std::string_view text,
                                std::optional<double> limit, const TextStyle& style) {
  if (!limit) return std::string(text);
  if (*limit <= 0) return {};
  if (measurer.measure(text, style).x <= *limit) return std::string(text);
  const std::vector<size_t> ends = characterEnds(text);
  // The candidate of the first n characters, its trailing blanks removed.
  auto candidate = [&](size_t n) {
    while (n > 0 && isBlankBefore(text, ends[n - 1], n >= 2 ? ends[n - 2] : 0)) --n;
    return std::string(text.substr(0, n == 0 ? 0 : ends[n - 1])) + "\u2026";
  };
  auto fits = [&](size_t n) { return measurer.measure(candidate(n), style).x <= *limit; };
  // Longer prefixes are never narrower, so the longest fitting one is found by halving.
  size_t lo = 0, hi = ends.empty() ? 0 : ends.size() - 1;
  while (lo < hi) {
    // Rounding up keeps the loop moving when lo and hi are neighbours. For "Merlin" at 10 a
    // character and limit 59, mid runs 3, 4, 5 with widths 40, 50, 60, which leaves lo at 4.
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // At zero not even one character fits beside the ellipsis.
  return lo == 0 ? std::string() : candidate(lo);
}

}  // namespace vellisar
