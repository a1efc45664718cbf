#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backdrop_filter.h"
#include "base/future.h"
#include "base/spawn.h"
#include "toolkit/dialog_layer.h"

namespace vellisar {

// Behind every application dialog: the page beneath blurred, desaturated and darkened, with the
// child centred over it. GTK cannot filter what lies behind a widget, so the backdrop filters
// the dialog layer's picture of the page; it is made when the dialog opens and again after a
// resize, and stays still in between. A press outside the child closes the dialog without a
// result, as a press on the barrier would.
class BlurredBackdrop : public Gtk::EventBox {
 public:
  explicit BlurredBackdrop(Gtk::Widget& child);

  // The filtered picture now shown (null before the first draw); for tests.
  const Cairo::RefPtr<Cairo::ImageSurface>& picture() const { return picture_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  bool isOutsideClick(GdkEventButton* event);

  Gtk::Widget& child_;
  // A press beside the dialog whose release is awaited.
  bool pressedOutside_ = false;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  bool stale_ = true;
};

// A dialog's text: centred, muted, wrapped.
class DialogBodyText : public Gtk::Label {
 public:
  explicit DialogBodyText(const std::string& text);
};

// A round ink area around a muted close icon; its tooltip is GTK's own "Close" in the
// application's language.
class DialogCloseButton : public Gtk::Button {
 public:
  explicit DialogCloseButton(std::function<void()> onPress);

 protected:
  void on_realize() override;
  void on_clicked() override;

 private:
  std::function<void()> onPress_;
};

// A flat text button: the label centred, bold, gold.
class AppTextButton : public Gtk::Button {
 public:
  AppTextButton(const std::string& label, std::function<void()> onTap);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void on_clicked() override;

 private:
  std::function<void()> onTap_;
};

// The frame of a dialog: at most 420 wide, 28 from the screen's sides and 40 from its top and
// bottom; a rounded dark box holding the title (when given), the content in a scrolling area,
// and the actions one below the other. With a close handler a close button sits over the top
// right corner, 8 outside the box, and the title keeps 26 clear of it on both sides.
class AppDialogFrame : public Gtk::Overlay {
 public:
  static constexpr int maxWidth = 420;

  AppDialogFrame(const std::optional<std::string>& title, Gtk::Widget& content,
                 const std::vector<Gtk::Widget*>& actions, std::function<void()> onClose = nullptr);

  Gtk::Box& surface() { return *surface_; }
  Gtk::Label* title() { return title_; }
  DialogCloseButton* closeButton() { return close_; }
  Gtk::Box* actions() { return actions_; }

 private:
  Gtk::Box* surface_;
  Gtk::Label* title_ = nullptr;
  DialogCloseButton* close_ = nullptr;
  Gtk::Box* actions_ = nullptr;
};

// Opens a dialog on the dialog layer above `context`: a clear barrier, and the builder's
// (managed) widget on a BlurredBackdrop. A press outside it or Escape closes it without a
// result; the future answers the value it was closed with, or none.
template <typename T>
Future<std::optional<T>> showAppDialog(Gtk::Widget& context,
                                       const std::function<Gtk::Widget*()>& builder);

// Closes the dialog holding `widget` with `result`.
void closeAppDialog(Gtk::Widget& widget, std::any result = {});

// A yes/no question: a red confirm button (true) over a muted cancel text button (false).
// Closed any other way it answers false.
Future<bool> showConfirmDialog(Gtk::Widget& context, const std::string& confirmLabel,
                               const std::string& body, const std::string& title);
// A message with one OK button; completes when the dialog closes.
Future<void> showMessageDialog(Gtk::Widget& context, const std::string& body,
                               const std::string& title);

namespace detail {
std::shared_ptr<Gtk::Widget> makeBackdrop(const std::function<Gtk::Widget*()>& builder);
DialogLayer& dialogLayerOf(Gtk::Widget& context);
void fillLayer(Gtk::Widget& backdrop);
}  // namespace detail

template <typename T>
Future<std::optional<T>> showAppDialog(Gtk::Widget& context,
                                       const std::function<Gtk::Widget*()>& builder) {
  DialogLayer& layer = detail::dialogLayerOf(context);
  auto backdrop = detail::makeBackdrop(builder);
  DialogOptions options;
  options.barrierColor = Gdk::RGBA("rgba(0,0,0,0)");
  auto result = layer.show<T>(backdrop, options);
  detail::fillLayer(*backdrop);
  return result;
}

}  // namespace vellisar
