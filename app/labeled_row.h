#pragma once
#include <gtkmm/container.h>

#include "app/labeled_row_layout.h"

namespace vellisar {

// A label and a control side by side when both fit, else the control below the label: a
// height-for-width container whose measuring and allocation both call layoutLabeledRow. It
// follows the widget's text direction. The row owns neither child (make them managed).
class RenderLabeledRow : public Gtk::Container {
 public:
  RenderLabeledRow(Gtk::Widget& label, Gtk::Widget& control, LabeledRowAlignment alignment,
                   LabeledRowOverflowAlignment overflowAlignment);
  ~RenderLabeledRow() override;

  // A change asks for a new layout; the same value again does nothing.
  void setAlignment(LabeledRowAlignment value);
  void setOverflowAlignment(LabeledRowOverflowAlignment value);

  LabeledRowAlignment alignment() const { return alignment_; }
  LabeledRowOverflowAlignment overflowAlignment() const { return overflowAlignment_; }
  // What the row did at its last allocation.
  const LabeledRowGeometry& geometry() const { return geometry_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return G_TYPE_NONE; }
  void on_direction_changed(Gtk::TextDirection previous) override;

 private:
  LabeledRowGeometry measure(double maxWidth) const;

  Gtk::Widget* label_;
  Gtk::Widget* control_;
  LabeledRowAlignment alignment_;
  LabeledRowOverflowAlignment overflowAlignment_;
  LabeledRowGeometry geometry_;
};

// The element that screens use: in GTK the row is its own layout object.
using LabeledRow = RenderLabeledRow;

}  // namespace vellisar
