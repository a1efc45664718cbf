#pragma once
#include <cairomm/surface.h>
#include <gdkmm/rgba.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "base/future.h"
#include "toolkit/navigator.h"
#include "toolkit/page_result.h"

namespace vellisar {

struct DialogOptions {
  // A press on the barrier or Escape closes the dialog without a result.
  bool barrierDismissible = true;
  // What the barrier lays over the page (clear by default; a backdrop may be the content).
  Gdk::RGBA barrierColor{"rgba(0,0,0,0)"};
  // The barrier's widget name (its test id).
  std::string barrierName = "dialog-barrier";
};

// A bottom sheet's height as fractions of the layer's height: where it starts, the least it
// may be dragged to before it closes, and the most.
struct SheetOptions {
  double initialFraction = 0.5;
  double minFraction = 0.25;
  double maxFraction = 0.9;
  DialogOptions dialog;
};

// Dialogs in the window, above the navigator: never toplevel windows. Each dialog lies on a
// barrier over everything beneath; presses inside the dialog never reach the barrier. A dialog
// belongs to the page that was on top when it opened and answers none, once, when that page is
// removed; every open dialog answers none when the layer goes.
class DialogLayer : public Gtk::Overlay {
 public:
  explicit DialogLayer(Navigator& navigator);
  ~DialogLayer() override;

  // The nearest dialog layer above `widget`, or null.
  static DialogLayer* of(const Gtk::Widget& widget);

  Navigator& navigator() { return navigator_; }

  // Shows `content` centred on a new barrier, above every open dialog.
  template <typename T = std::monostate>
  Future<std::optional<T>> show(std::shared_ptr<Gtk::Widget> content, DialogOptions options = {}) {
    auto slot = std::make_unique<TypedResultSlot<T>>();
    auto result = slot->future();
    open(std::move(content), std::move(slot), options, nullptr);
    return result;
  }
  // Shows `content` as a bottom sheet with a drag handle; dragged below its least height (or
  // released there) it closes without a result.
  template <typename T = std::monostate>
  Future<std::optional<T>> showSheet(std::shared_ptr<Gtk::Widget> content,
                                     SheetOptions options = {}) {
    auto slot = std::make_unique<TypedResultSlot<T>>();
    auto result = slot->future();
    open(std::move(content), std::move(slot), options.dialog, &options);
    return result;
  }

  // Closes the dialog that holds `widget` with `result` (empty: none). Nothing when `widget`
  // is in no open dialog.
  void close(const Gtk::Widget& widget, std::any result = {});
  void closeTop(std::any result = {});
  size_t openCount() const { return dialogs_.size(); }

  // Whether a press outside the dialog that holds `widget` may close it: not one that belongs
  // to the click sequence that opened it (a double click's second press comes within the
  // double-click time of the event that opened the dialog). Also false outside any dialog.
  bool pressMayDismiss(const Gtk::Widget& widget, const GdkEventButton& press) const;

  // The page beneath as it is drawn now, at the widget's scale factor (the surface's device
  // scale is set), for backdrops; null before the navigator has a size.
  Cairo::RefPtr<Cairo::ImageSurface> pictureBeneath();

  // The current sheet's height fraction; for a sheet's drag and its tests.
  void setSheetFraction(const Gtk::Widget& widget, double fraction);
  void endSheetDrag(const Gtk::Widget& widget);
  std::optional<double> sheetFraction(const Gtk::Widget& widget) const;

 protected:
  // Tab and the arrows go round the top dialog's controls only.
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  struct Dialog;
  void open(std::shared_ptr<Gtk::Widget> content, std::unique_ptr<ResultSlot> slot,
            const DialogOptions& options, const SheetOptions* sheet);
  Dialog* dialogOf(const Gtk::Widget& widget) const;
  void closeDialog(Dialog* dialog, std::any result);
  void closeDialogsOf(const Route& route);
  // Back where it was before `closed` opened, when that is still there.
  void restoreFocus(Dialog& closed);

  Navigator& navigator_;
  sigc::connection routeRemoved_;
  std::vector<std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace vellisar
