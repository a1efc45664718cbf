#pragma once
#include <memory>
#include <string>

#include "engine2d/component.h"
#include "engine2d/shapes.h"
#include "table/text_measure.h"

namespace vellisar {

// A seat's last call or the declarer's contract in a rounded dark box, centred on its position.
class SeatBubble : public Component {
 public:
  SeatBubble(int seat, std::shared_ptr<const TextMeasurer> measurer);
  // A pass is muted.
  void setText(std::string text, bool muted);
  void clear();
  const std::string& text() const { return label_->text(); }
  bool muted() const { return muted_; }
  // The box in the parent's coordinates.
  Rect rect() const;
  void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    measurer_ = std::move(measurer);
  }
  void render(cairo_t* cr) override;

 private:
  std::shared_ptr<const TextMeasurer> measurer_;
  std::shared_ptr<TextComponent> label_;
  bool muted_ = false;
};

// The one announcement line over the table, centred on its position; the view sets its scale.
class TableBanner : public Component {
 public:
  explicit TableBanner(std::shared_ptr<const TextMeasurer> measurer);
  void setText(std::string text);
  void hide();
  const std::string& text() const { return label_->text(); }
  void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    measurer_ = std::move(measurer);
  }
  void render(cairo_t* cr) override;

 private:
  std::shared_ptr<const TextMeasurer> measurer_;
  std::shared_ptr<TextComponent> label_;
};

}  // namespace vellisar
