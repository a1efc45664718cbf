#pragma once
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/labeled_row.h"

namespace vellisar {

// A full-width row that reports taps anywhere on it (a release inside after a press inside).
class TappableRow : public Gtk::EventBox {
 public:
  TappableRow();

 protected:
  virtual void onTap() = 0;
  // A title in cream and an optional subtitle below it in muted, left-aligned.
  Gtk::Box& textColumn() { return text_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& subtitleLabel() { return subtitle_; }
  void setTexts(const std::string& title, const std::optional<std::string>& subtitle);
  Gtk::Box& line() { return line_; }

 private:
  Glib::RefPtr<Gtk::GestureMultiPress> gesture_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
};

// A title, an optional subtitle and a gold switch. It shows the value it is given: a tap on the
// row or the switch calls the handler with the negated value, and the switch stays as given
// until the row is given another value.
class SwitchRow : public TappableRow {
 public:
  SwitchRow(const std::string& title, const std::optional<std::string>& subtitle, bool value,
            std::function<void(bool)> onChanged);

  void update(const std::string& title, const std::optional<std::string>& subtitle, bool value);
  bool value() const { return value_; }
  Gtk::Switch& control() { return switch_; }

 protected:
  void onTap() override;

 private:
  void showValue();

  Gtk::Switch switch_;
  sigc::connection stateSet_;
  bool value_;
  std::function<void(bool)> onChanged_;
};

// The untyped half of ChoiceRow: a LabeledRow (center, end) of a title column and a drop-down.
class ChoiceRowBase : public Gtk::Box {
 public:
  ChoiceRowBase(const std::string& title, const std::optional<std::string>& subtitle);

  Gtk::ComboBoxText& control() { return combo_; }
  RenderLabeledRow& row() { return *row_; }

 protected:
  void setTexts(const std::string& title, const std::optional<std::string>& subtitle);
  // Shows the labels in order with `current` selected (-1: none), without reporting a choice.
  void showChoices(const std::vector<std::string>& labels, int current);
  // The drop-down reported a choice (-1: none).
  virtual void chosen(int index) = 0;

 private:
  Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::ComboBoxText combo_;
  RenderLabeledRow* row_;
  sigc::connection changed_;
  std::vector<std::string> shown_;
};

// The text of a value that the label map lacks.
template <typename T>
std::string choiceText(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string>) {
    return std::string(value);
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return std::to_string(value);
  }
}

// A drop-down of `values` in order, labelled from `labels`, showing `current`. Choosing the
// current value or nothing calls nothing; another value calls the handler, and the row keeps
// showing `current` until it is given another.
template <typename T>
class ChoiceRow : public ChoiceRowBase {
 public:
  ChoiceRow(const std::string& title, const std::optional<std::string>& subtitle, T current,
            std::vector<T> values, std::map<T, std::string> labels,
            std::function<void(const T&)> onChanged)
      : ChoiceRowBase(title, subtitle), onChanged_(std::move(onChanged)) {
    update(title, subtitle, std::move(current), std::move(values), std::move(labels));
  }

  void update(const std::string& title, const std::optional<std::string>& subtitle, T current,
              std::vector<T> values, std::map<T, std::string> labels) {
    setTexts(title, subtitle);
    current_ = std::move(current);
    values_ = std::move(values);
    labels_ = std::move(labels);
    show();
  }
  const T& current() const { return current_; }

 protected:
  void chosen(int index) override {
    if (index >= 0 && index < static_cast<int>(values_.size()) && !(values_[index] == current_)) {
      const T choice = values_[index];
      if (onChanged_) onChanged_(choice);
    }
    show();
  }

 private:
  void show() {
    std::vector<std::string> texts;
    int current = -1;
    for (size_t i = 0; i < values_.size(); ++i) {
      auto it = labels_.find(values_[i]);
      texts.push_back(it != labels_.end() ? it->second : choiceText(values_[i]));
      if (values_[i] == current_) current = static_cast<int>(i);
    }
    showChoices(texts, current);
  }

  T current_{};
  std::vector<T> values_;
  std::map<T, std::string> labels_;
  std::function<void(const T&)> onChanged_;
};

// A title, an optional subtitle and a trailing icon; a tap anywhere, or Return or Space while it
// has the focus, calls the handler. A destructive row has a red title and icon.
class NavigationRow : public TappableRow {
 public:
  NavigationRow(const std::string& title, const std::optional<std::string>& subtitle,
                std::function<void()> onTap, const std::string& iconName = "go-next-symbolic",
                bool destructive = false);

  void update(const std::string& title, const std::optional<std::string>& subtitle);
  Gtk::Image& icon() { return icon_; }

 protected:
  void onTap() override;
  // Return and Space on the focused row tap it.
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Image icon_;
  std::function<void()> onTap_;
};

}  // namespace vellisar
