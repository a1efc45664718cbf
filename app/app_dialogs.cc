/*
 * Shows dialogs over the current page and hands their answers back as futures. A builder makes the
 * content, usually a frame with a body and buttons, and a backdrop centres it over a filtered
 * picture of the page. The buttons, or a click beside the frame, close it through the dialog layer
 * found above them, and that layer completes the answer. An answer can therefore be empty, and the
 * ready-made dialogs turn this into a plain value before their caller sees it.
 */
#include "app/app_dialogs.h"

#include <gtkmm/image.h>

#include <algorithm>
#include <utility>

#include "app/app_root.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/gtk_translation.h"
#include "base/guard.h"
#include "l10n/screen_context.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/widget_bounds.h"

namespace vellisar {

namespace {

const char* const kDialogCss =
    ".dialog-surface { padding: 22px 20px 20px 20px; "
    "box-shadow: 0 10px 30px rgba(0,0,0,0.5); }\n"
    ".dialog-title { font-family: \"Aeromatics\"; color: @gold; font-size: 20px; }\n"
    ".dialog-body { color: @muted; font-size: 15px; }\n"
    ".dialog-close { border-radius: 9999px; min-width: 32px; min-height: 32px; padding: 0; "
    "color: @muted; background: @darkFill; border: 1px solid @wineBorder; }\n"
    ".dialog-close image { color: @muted; }\n"
    ".app-text-button { color: @gold; font-weight: bold; border-radius: 10px; "
    "background: transparent; border: none; box-shadow: none; padding: 8px 14px; }\n"
    ".app-text-button label { color: @gold; font-weight: bold; }\n"
    ".app-text-button.muted label { color: @muted; }\n"
    ".app-text-button:hover { background: rgba(224,177,92,0.08); }\n";

// The dialog surface never asks for more than the frame's greatest width.
class DialogSurface : public Gtk::Box {
 public:
  DialogSurface() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

 protected:
  // The natural width is the maximum whatever the content asks for, so short and long dialogs come
  // out equally wide where there is room. Narrower space can shrink them down to the content's own
  // minimum, which is capped as well.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = std::min(minimum, AppDialogFrame::maxWidth);
    natural = AppDialogFrame::maxWidth;
  }
};

// Starts at the widget itself and walks up. It gives null when no ancestor is a context, as for a
// widget not yet placed in a tree, and the caller has to check for that.
const ScreenContext* findScreenContext(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* context = dynamic_cast<ScreenContext*>(w)) return context;
  }
  return nullptr;
}

// Turns a dialog's optional answer into a plain one when it comes.
template <typename T, typename Map>
Future<std::invoke_result_t<Map, std::optional<T>>> mapAnswer(Future<std::optional<T>> answer,
                                                              Map map) {
  using R = std::invoke_result_t<Map, std::optional<T>>;
  Completer<R> done;
  // The lambda captures nothing and takes its data as parameters: those live in the coroutine's
  // frame, whereas captures would die with the lambda at the end of this statement, while the
  // coroutine may still wait. The completer is copied in because its future is still needed below.
  spawn([](Future<std::optional<T>> a, Completer<R> c, Map m) -> Task<void> {
    auto value = co_await a;
    // A map that returns nothing has no value to pass on, so it is run for its effect and the
    // future is completed empty.
    if constexpr (std::is_void_v<R>) {
      m(value);
      c.complete();
    } else {
      c.complete(m(value));
    }
  }(std::move(answer), done, std::move(map)));
  return done.future();
}

}  // namespace

BlurredBackdrop::BlurredBackdrop(Gtk::Widget& child) : child_(child) {
  addThemeCss(kDialogCss);
  set_name("dialog-backdrop");
  // Without a visible window of its own the event box draws straight onto its parent's, yet it
  // still gets the clicks.
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  child_.set_halign(Gtk::ALIGN_CENTER);
  child_.set_valign(Gtk::ALIGN_CENTER);
  add(child_);
  // A whole click beside the dialog closes it: its press and its release, the press not part
  // of the click that opened the dialog. So neither the rest of that click nor of its double
  // click closes it again.
  signal_button_press_event().connect([this](GdkEventButton* event) {
    guardCallback("dialog backdrop", [&] {
      DialogLayer* layer = DialogLayer::of(*this);
      // Decided at the press and used at the release, since the layer judges by the press whether
      // it may dismiss.
      pressedOutside_ =
          isOutsideClick(event) && layer != nullptr && layer->pressMayDismiss(*this, *event);
    });
    // False lets the press travel on; this handler merely takes note of it.
    return false;
  });
  signal_button_release_event().connect([this](GdkEventButton* event) {
    guardCallback("dialog backdrop", [&] {
      // The flag is cleared on any release, even one that does not close. Press beside the frame,
      // let go on it: the dialog stays, and a later stray release finds nothing to act on.
      if (!std::exchange(pressedOutside_, false) || !isOutsideClick(event)) return;
      if (DialogLayer* layer = DialogLayer::of(*this)) layer->close(*this);
    });
    return false;
  });
}

bool BlurredBackdrop::isOutsideClick(GdkEventButton* event) {
  // Only the backdrop's own input window: a child's event carries the child's coordinates.
  if (event->button != GDK_BUTTON_PRIMARY ||
      gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event)) != GTK_WIDGET(gobj())) {
    return false;
  }
  // When the bounds cannot be worked out, the click counts as outside.
  auto inside = boundsRelativeTo(child_, *this);
  return !(inside && inside->contains(event->x, event->y));
}

void BlurredBackdrop::on_size_allocate(Gtk::Allocation& allocation) {
  // Read before the base class overwrites it. Just the size is compared: a backdrop that merely
  // moves keeps its picture.
  const Gtk::Allocation before = get_allocation();
  if (before.get_width() != allocation.get_width() ||
      before.get_height() != allocation.get_height())
    stale_ = true;
  Gtk::EventBox::on_size_allocate(allocation);
}

bool BlurredBackdrop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  guardCallback("dialog backdrop", [&] {
    if (stale_) {
      // Cleared before the picture is fetched, so filtering is not tried again on each redraw. If
      // there is no picture to be had, the older one or the plain dimming serves until the flag is
      // set again.
      stale_ = false;
      DialogLayer* layer = DialogLayer::of(*this);
      auto page = layer != nullptr ? layer->pictureBeneath() : Cairo::RefPtr<Cairo::ImageSurface>();
      if (page) {
        const int scale = std::max(1, get_scale_factor());
        picture_ = filterBackdrop(page, scale);
        // The picture is in device pixels while drawing is in logical units. At scale 2, a picture
        // 800 pixels wide has to cover 400 units.
        cairo_surface_set_device_scale(picture_->cobj(), scale, scale);
      }
    }
    if (picture_) {
      cr->set_source(picture_, 0, 0);
      cr->paint();
    } else {
      // No page to filter yet: the dimming alone.
      cr->set_source_rgba(0, 0, 0, BackdropFilter{}.dim);
      cr->paint();
    }
  });
  // Runs after the picture is painted, as it draws the dialog itself on top.
  return Gtk::EventBox::on_draw(cr);
}

DialogBodyText::DialogBodyText(const std::string& text) : Gtk::Label(text) {
  addThemeCss(kDialogCss);
  set_line_wrap(true);
  // Breaks between words, and inside a word just when the word alone is too long for the line.
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  set_justify(Gtk::JUSTIFY_CENTER);
  set_xalign(0.5);
  set_max_width_chars(40);
  get_style_context()->add_class("dialog-body");
}

DialogCloseButton::DialogCloseButton(std::function<void()> onPress) : onPress_(std::move(onPress)) {
  addThemeCss(kDialogCss);
  set_name("dialog-close");
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("dialog-close");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  set_image(*icon);
  set_always_show_image(true);
  // The English text stands in until the button is realized, as the constructor has no parents
  // from which to learn the language.
  set_tooltip_text("Close");
}

void DialogCloseButton::on_realize() {
  Gtk::Button::on_realize();
  // By now the button is in a window, so its parents can be searched; with no context among them,
  // the tooltip stays as it was.
  if (const ScreenContext* context = findScreenContext(*this))
    set_tooltip_text(gtkTranslation("Close", context->locale()));
}

void DialogCloseButton::on_clicked() {
  guardCallback("dialog close button", [&] {
    if (onPress_) onPress_();
  });
}

AppTextButton::AppTextButton(const std::string& label, std::function<void()> onTap)
    : Gtk::Button(label), onTap_(std::move(onTap)) {
  addThemeCss(kDialogCss);
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("app-text-button");
}

void AppTextButton::on_clicked() {
  guardCallback("text button", [&] {
    if (onTap_) onTap_();
  });
}

AppDialogFrame::AppDialogFrame(const std::optional<std::string>& title, Gtk::Widget& content,
                               const std::vector<Gtk::Widget*>& actions,
                               std::function<void()> onClose) {
  addThemeCss(kDialogCss);
  set_name("dialog-frame");
  // The close button sits 8 outside the box, so the overlay reaches 8 further than the box.
  constexpr int kOutside = 8;
  // The frame's 20 and the surface's own 8 add up to 28 from the edge to the box, and the strip of
  // 8 leaves room for the close button.
  set_margin_start(28 - kOutside);
  set_margin_end(28 - kOutside);
  set_margin_top(40 - kOutside);
  set_margin_bottom(40 - kOutside);

  surface_ = Gtk::make_managed<DialogSurface>();
  surface_->set_name("dialog-surface");
  surface_->get_style_context()->add_class("dialog-surface");
  surface_->set_margin_start(kOutside);
  surface_->set_margin_end(kOutside);
  surface_->set_margin_top(kOutside);
  surface_->set_margin_bottom(kOutside);
  add(*surface_);

  // Asked here because the title's margins depend on it, and before the function is moved into the
  // button at the end.
  const bool closable = static_cast<bool>(onClose);
  if (title) {
    title_ = Gtk::make_managed<Gtk::Label>(*title);
    title_->set_name("dialog-title");
    title_->get_style_context()->add_class("dialog-title");
    title_->set_line_wrap(true);
    title_->set_justify(Gtk::JUSTIFY_CENTER);
    title_->set_xalign(0.5);
    // The same 26 on both sides, though the button sits on one, so that the title stays centred
    // over the box.
    title_->set_margin_start(closable ? 26 : 0);
    title_->set_margin_end(closable ? 26 : 0);
    title_->set_margin_bottom(16);
    surface_->pack_start(*title_, Gtk::PACK_SHRINK);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("dialog-content");
  // No scrolling sideways, so long text has to wrap to the width. The height follows the content,
  // and a scrollbar comes up when the window is too low for it.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  // Only the controls in it take the focus; a plain body would take it from the first action.
  scroller->set_can_focus(false);
  scroller->add(content);
  surface_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  if (!actions.empty()) {
    actions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    actions_->set_name("dialog-actions");
    actions_->set_margin_top(18);
    for (Gtk::Widget* action : actions) {
      action->set_halign(Gtk::ALIGN_FILL);
      actions_->pack_start(*action, Gtk::PACK_SHRINK);
    }
    surface_->pack_start(*actions_, Gtk::PACK_SHRINK);
  }
  if (closable) {
    // Created last and as an overlay, so that it lies above the surface and straddles the box's
    // top corner.
    close_ = Gtk::make_managed<DialogCloseButton>(std::move(onClose));
    close_->set_halign(Gtk::ALIGN_END);
    close_->set_valign(Gtk::ALIGN_START);
    add_overlay(*close_);
  }
  show_all();
}

namespace detail {

// Prefers the nearest layer above the widget and falls back on the application's own. Having
// neither is a programming error and throws, as nothing could show the dialog.
DialogLayer& dialogLayerOf(Gtk::Widget& context) {
  if (DialogLayer* layer = DialogLayer::of(context)) return *layer;
  if (AppRoot* root = AppRoot::of(context)) return root->dialogs();
  throw StateError("a dialog needs a dialog layer above its context");
}

std::shared_ptr<Gtk::Widget> makeBackdrop(const std::function<Gtk::Widget*()>& builder) {
  // The content is added to the backdrop, so a managed widget, as the dialogs below return, is
  // destroyed along with it.
  Gtk::Widget* content = builder();
  if (content == nullptr) throw StateError("a dialog builder returned nothing");
  return std::make_shared<BlurredBackdrop>(*content);
}

void fillLayer(Gtk::Widget& backdrop) {
  // The layer centres what it shows; the backdrop covers all of it and centres the frame.
  backdrop.set_halign(Gtk::ALIGN_FILL);
  backdrop.set_valign(Gtk::ALIGN_FILL);
}

}  // namespace detail

void closeAppDialog(Gtk::Widget& widget, std::any result) {
  // Does nothing for a widget with no dialog layer above it; the result is then dropped.
  if (DialogLayer* layer = DialogLayer::of(widget)) layer->close(widget, std::move(result));
}

Future<bool> showConfirmDialog(Gtk::Widget& context, const std::string& confirmLabel,
                               const std::string& body, const std::string& title) {
  const std::string cancel = uiTexts(screenContextOf(context))[UiTextEntry::dialogCancel];
  auto answer = showAppDialog<bool>(context, [&]() -> Gtk::Widget* {
    // Made without a handler and wired further down, because the handler needs the pointer to the
    // very button it belongs to.
    auto* confirm = Gtk::make_managed<PrimaryButton>(confirmLabel, nullptr, true);
    confirm->set_name("dialog-confirm");
    auto* dismiss = Gtk::make_managed<AppTextButton>(cancel, nullptr);
    dismiss->set_name("dialog-cancel");
    dismiss->get_style_context()->add_class("muted");
    dismiss->set_margin_top(6);
    // The confirm button is destructive (leave, end the game): a Return must not press it blind.
    startWithFocus(*dismiss);
    confirm->setOnPress([confirm] { closeAppDialog(*confirm, true); });
    dismiss->setOnTap([dismiss] { closeAppDialog(*dismiss, false); });
    return Gtk::make_managed<AppDialogFrame>(title, *Gtk::make_managed<DialogBodyText>(body),
                                             std::vector<Gtk::Widget*>{confirm, dismiss});
  });
  // A click beside the dialog closes it without a result. That empty answer counts as a refusal,
  // so true comes from the confirm button alone.
  return mapAnswer(std::move(answer), [](std::optional<bool> v) { return v.value_or(false); });
}

Future<void> showMessageDialog(Gtk::Widget& context, const std::string& body,
                               const std::string& title) {
  const std::string ok = uiTexts(screenContextOf(context))[UiTextEntry::dialogOk];
  // There is nothing to choose, so the answer type carries no value; the caller's future completes
  // in the same way for the button and for a click beside the dialog.
  auto answer = showAppDialog<std::monostate>(context, [&]() -> Gtk::Widget* {
    auto* button = Gtk::make_managed<PrimaryButton>(ok, nullptr, false);
    button->set_name("dialog-ok");
    button->setOnPress([button] { closeAppDialog(*button); });
    return Gtk::make_managed<AppDialogFrame>(title, *Gtk::make_managed<DialogBodyText>(body),
                                             std::vector<Gtk::Widget*>{button});
  });
  return mapAnswer(std::move(answer), [](std::optional<std::monostate>) {});
}

}  // namespace vellisar
