#pragma once
#include <pango/pangocairo.h>

#include <memory>
#include <optional>
#include <string>

#include "engine2d/component.h"
#include "engine2d/picture.h"

namespace vellisar {

// Draws a picture scaled to its size (the first picture's logical size while it has none).
class SpriteComponent : public Component {
 public:
  SpriteComponent() = default;
  explicit SpriteComponent(Picture picture);

  const Picture& picture() const { return picture_; }
  void setPicture(Picture picture);
  void render(cairo_t* cr) override;

 protected:
  bool composesOpacity() const override { return !children().empty(); }

 private:
  Picture picture_;
};

// A filled rectangle with optional rounded corners.
class RectangleComponent : public Component {
 public:
  explicit RectangleComponent(Color color = {}, double cornerRadius = 0)
      : color_(color), cornerRadius_(cornerRadius) {}

  Color color() const { return color_; }
  void setColor(Color c);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  void render(cairo_t* cr) override;

 protected:
  bool composesOpacity() const override { return !children().empty(); }

 private:
  Color color_;
  double cornerRadius_;
};

struct TextStyle {
  std::string family = "Sans";
  int weight = 400;      // CSS weight, 100 to 900
  double fontSize = 14;  // logical pixels
  double lineHeight = 1.0;
  Color color;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Plain text (never markup) laid out with Pango. Its size is the measured size of the text,
// or the squeeze width when the text is wider: then it is drawn compressed horizontally.
class TextComponent : public Component {
 public:
  explicit TextComponent(std::string text = {}, TextStyle style = {});
  ~TextComponent() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const TextStyle& style() const { return style_; }
  void setStyle(TextStyle style);
  // The widest the text may be drawn; none lets it take its natural width.
  void setSqueezeWidth(std::optional<double> width);
  // The laid-out text's natural size, before any squeeze.
  Vec2 measuredSize() const { return measured_; }
  // The horizontal factor the squeeze applies (1 when none).
  double squeezeFactor() const;

  void render(cairo_t* cr) override;

 protected:
  bool composesOpacity() const override { return !children().empty(); }

 private:
  void relayout();

  std::string text_;
  TextStyle style_;
  std::optional<double> squeezeWidth_;
  PangoLayout* layout_ = nullptr;
  Vec2 measured_;
  double baselineShift_ = 0;
};

}  // namespace vellisar
