#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine2d/geometry.h"
#include "engine2d/shapes.h"

namespace vellisar {

// The text styles of the seat panels, bubbles and banner.
TextStyle panelTextStyle();   // "Ropa" 15, white
TextStyle bubbleTextStyle();  // "Ropa" 17 bold, white
TextStyle bannerTextStyle();  // "Ropa" 17 bold, cream

// How the table learns the size of a text before it places it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual Vec2 measure(std::string_view text, const TextStyle& style) const = 0;
};

// Measures as the engine's text components draw: with Pango.
class PangoTextMeasurer : public TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  Vec2 measure(std::string_view text, const TextStyle& style) const override;

 private:
  std::unique_ptr<TextComponent> probe_;
};

// Every character (code point) `charWidth` wide, every line `lineHeight` high: for rules.
class FixedWidthTextMeasurer : public TextMeasurer {
 public:
  explicit FixedWidthTextMeasurer(double charWidth = 10, double lineHeight = 18)
      : charWidth_(charWidth), lineHeight_(lineHeight) {}
  Vec2 measure(std::string_view text, const TextStyle& style) const override;

 private:
  double charWidth_;
  double lineHeight_;
};

// The text when it fits the limit; else its longest prefix that fits with trailing blanks removed
// and "…" after it; else empty. No limit shows the whole text; a limit of 0 or less none. The
// text is cut between characters only.
std::string fitTextWithEllipsis(const TextMeasurer& measurer, std::string_view text,
                                std::optional<double> limit, const TextStyle& style);

}  // namespace vellisar
