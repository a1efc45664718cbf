/*
 * A GTK container that measures and places two children, leaving the arithmetic to
 * layoutLabeledRow. GTK asks for the row's widths, then for its height at a width, and then
 * allocates it. The last two steps both go through measure, so the requested height and the final
 * placement follow the same decision to stack or not. A removed child leaves a null pointer, which
 * the measuring and placing code treats like a hidden one.
 */
#include "app/labeled_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellisar {

namespace {

// A child's size for a width between 0 and `maxWidth` (never below what it needs).
RowSize childSize(const Gtk::Widget* child, double maxWidth) {
  if (child == nullptr || !child->get_visible()) return {};
  int minW = 0, natW = 0;
  child->get_preferred_width(minW, natW);
  // The natural width is capped at the limit, but the minimum wins over both. With a minimum of 80
  // and a natural width of 200, a limit of 150 gives 150 and a limit of 50 gives 80.
  const double width = std::max<double>(minW, std::min<double>(natW, maxWidth));
  int minH = 0, natH = 0;
  child->get_preferred_height_for_width(static_cast<int>(width), minH, natH);
  return {width, static_cast<double>(natH)};
}

}  // namespace

RenderLabeledRow::RenderLabeledRow(Gtk::Widget& label, Gtk::Widget& control,
                                   LabeledRowAlignment alignment,
                                   LabeledRowOverflowAlignment overflowAlignment)
    : label_(&label),
      control_(&control),
      alignment_(alignment),
      overflowAlignment_(overflowAlignment) {
  // Without a window of its own, the row shares its parent's coordinates, which is why
  // on_size_allocate adds the allocation's origin to each child's position.
  set_has_window(false);
  label_->set_parent(*this);
  control_->set_parent(*this);
}

RenderLabeledRow::~RenderLabeledRow() {
  // on_remove clears the pointer of a child that has left, so only children still attached are
  // unparented here.
  for (Gtk::Widget* child : {label_, control_})
    if (child != nullptr) child->unparent();
}

void RenderLabeledRow::setAlignment(LabeledRowAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  queue_resize();
}

void RenderLabeledRow::setOverflowAlignment(LabeledRowOverflowAlignment value) {
  if (overflowAlignment_ == value) return;
  overflowAlignment_ = value;
  queue_resize();
}

void RenderLabeledRow::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::Container::on_direction_changed(previous);
  // The direction decides which side each child takes, so the children must be placed again even
  // if the row keeps its size.
  queue_resize();
}

LabeledRowGeometry RenderLabeledRow::measure(double maxWidth) const {
  const TextDirection direction =
      get_direction() == Gtk::TEXT_DIR_RTL ? TextDirection::rtl : TextDirection::ltr;
  return layoutLabeledRow(childSize(label_, maxWidth), childSize(control_, maxWidth),
                          {0, maxWidth, 0, std::numeric_limits<double>::infinity()}, alignment_,
                          overflowAlignment_, direction);
}

Gtk::SizeRequestMode RenderLabeledRow::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void RenderLabeledRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int labelMin = 0, labelNat = 0, controlMin = 0, controlNat = 0;
  if (label_ != nullptr && label_->get_visible()) label_->get_preferred_width(labelMin, labelNat);
  if (control_ != nullptr && control_->get_visible())
    control_->get_preferred_width(controlMin, controlNat);
  // The minimum assumes stacking and the natural width assumes one line. Minimums of 40 and 30
  // with natural widths of 100 and 50 give 40 and 162.
  minimum = static_cast<int>(std::ceil(labeledRowMinIntrinsicWidth(labelMin, controlMin)));
  natural = static_cast<int>(std::ceil(labeledRowMaxIntrinsicWidth(labelNat, controlNat)));
}

void RenderLabeledRow::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                            int& natural) const {
  // Both values are the same because the width alone settles the height. Rounding up keeps a
  // fractional height from being cut off.
  minimum = natural = static_cast<int>(std::ceil(measure(width).size.height));
}

void RenderLabeledRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minW = 0, natW = 0;
  get_preferred_width_vfunc(minW, natW);
  // With no width given, the height is that of the natural width, at which both children fit on
  // one line.
  get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void RenderLabeledRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void RenderLabeledRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const double width = allocation.get_width();
  geometry_ = measure(width);
  auto place = [&](Gtk::Widget* child, const RowOffset& at) {
    if (child == nullptr || !child->get_visible()) return;
    // Measured against the same width as in measure, so the child gets the size its position was
    // computed from.
    const RowSize size = childSize(child, width);
    Gtk::Allocation a(allocation.get_x() + static_cast<int>(std::lround(at.x)),
                      allocation.get_y() + static_cast<int>(std::lround(at.y)),
                      static_cast<int>(std::lround(size.width)),
                      static_cast<int>(std::lround(size.height)));
    child->size_allocate(a);
  };
  place(label_, geometry_.label);
  place(control_, geometry_.control);
}

void RenderLabeledRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // Label first, then the control; a callback may remove the child it is given.
  Gtk::Widget* label = label_;
  Gtk::Widget* control = control_;
  if (label != nullptr) callback(label->gobj(), data);
  if (control != nullptr) callback(control->gobj(), data);
}

void RenderLabeledRow::on_remove(Gtk::Widget* child) {
  if (child == nullptr) return;
  // The pointer is cleared before unparenting, which drops the row's reference and may destroy the
  // child.
  if (child == label_) label_ = nullptr;
  if (child == control_) control_ = nullptr;
  child->unparent();
  queue_resize();
}

}  // namespace vellisar
