/*
 * Times and paints the start-up splash. The overlay starts reading the icon; the end of that read
 * or the fallback timer, whichever comes first, leads through one frame to the release, the hold
 * and the fade. Each fade step returns through onStateChanged as a redraw, for which on_draw asks
 * the state for opacities and scale, and the last step takes the layer out. Callbacks hold the
 * state weakly, so it must be owned by a shared_ptr, while the icon read checks a shared alive
 * flag.
 */
#include "app/splash_overlay.h"

#include <gdk/gdk.h>
#include <gdkmm/general.h>
#include <gio/gio.h>

#include <algorithm>

#include "app/app_theme.h"
#include "base/guard.h"

namespace vellisar {

SplashOverlayState::SplashOverlayState(Scheduler& scheduler, FrameCallbacks& frames,
                                       std::function<void()> releaseFirstFrame)
    : scheduler_(scheduler), frames_(frames), releaseFirstFrame_(std::move(releaseFirstFrame)) {}

SplashOverlayState::~SplashOverlayState() { dispose(); }

void SplashOverlayState::start(Future<void> iconLoaded) {
  if (precacheStarted_ || !mounted_) return;
  precacheStarted_ = true;
  std::weak_ptr<SplashOverlayState> weak = weak_from_this();
  // The data is passed as parameters, which live in the coroutine's frame; captures would go with
  // the temporary lambda.
  tasks_.spawn([](Future<void> loaded, std::weak_ptr<SplashOverlayState> weak) -> Task<void> {
    try {
      co_await loaded;
    } catch (...) {
      // An icon that cannot be loaded counts as loaded; the layer shows no icon.
    }
    if (auto self = weak.lock()) self->iconReady();
  }(std::move(iconLoaded), weak));
  fallbackTimer_ = scheduler_.after(kSplashFallback, [weak] {
    if (auto self = weak.lock()) self->iconReady();
  });
}

void SplashOverlayState::iconReady() {
  if (!mounted_ || released_) return;
  // Shuts out the later of load and fallback: if the timer fires at 1000 ms, a load ending at 1500
  // ms returns above, though its icon is still drawn.
  released_ = true;
  fallbackTimer_.cancel();
  std::weak_ptr<SplashOverlayState> weak = weak_from_this();
  frames_.addPostFrameCallback([weak] {
    if (auto self = weak.lock()) self->afterFrame();
  });
}

void SplashOverlayState::afterFrame() {
  if (!mounted_) return;
  if (releaseFirstFrame_) releaseFirstFrame_();
  std::weak_ptr<SplashOverlayState> weak = weak_from_this();
  // When the fallback decides, the fade ends at about 1000 + 900 + 600 = 2500 ms, plus the wait
  // for the frame.
  holdTimer_ = scheduler_.after(kSplashHold, [weak] {
    auto self = weak.lock();
    if (!self || !self->mounted_) return;
    self->controller_ = std::make_unique<AnimationController>(self->scheduler_, kSplashFade);
    // A strong pointer would make a cycle, since the state owns the controller that keeps this
    // listener.
    self->controller_->addListener([weak] {
      if (auto s = weak.lock()) s->changed();
    });
    self->controller_->setStatusListener([weak](AnimationController::Status status) {
      auto s = weak.lock();
      if (!s || !s->mounted_ || status != AnimationController::Status::completed) return;
      // Cleared before changed(), because onStateChanged reads it to choose between redraw and
      // removal.
      s->showing_ = false;
      s->changed();
    });
    self->controller_->forward();
  });
}

void SplashOverlayState::dispose() {
  if (!mounted_) return;
  mounted_ = false;
  fallbackTimer_.cancel();
  holdTimer_.cancel();
  controller_.reset();
  tasks_.cancelAll();
}

double SplashOverlayState::layerOpacity() const {
  const double t = controller_ ? controller_->value() : 0.0;
  return 1.0 - kSplashFadeCurve.transform(t);
}

// The interval ends at 0.55, so the icon has faded after 330 of the 600 ms, while the fill goes
// on.
double SplashOverlayState::iconOpacity() const {
  const double t = controller_ ? controller_->value() : 0.0;
  return 1.0 - kSplashIconFade.transform(t);
}

double SplashOverlayState::iconScale() const {
  const double t = controller_ ? controller_->value() : 0.0;
  return 1.0 + 0.08 * kSplashIconGrowthCurve.transform(t);
}

void SplashOverlayState::changed() {
  if (onChanged_) onChanged_();
}

SplashOverlay::SplashOverlay(Gtk::Widget& child, std::filesystem::path iconFile,
                             Scheduler& scheduler, FrameCallbacks& frames,
                             std::function<void()> releaseFirstFrame)
    : state_(std::make_shared<SplashOverlayState>(scheduler, frames, std::move(releaseFirstFrame))),
      layer_(*this),
      alive_(std::make_shared<bool>(true)) {
  add(child);
  child.show();
  layer_.set_name("splash");
  layer_.set_can_focus(false);
  add_overlay(layer_);
  set_overlay_pass_through(layer_, true);
  layer_.show();
  layerAttached_ = true;
  state_->setOnChanged([this] { onStateChanged(); });
  state_->start(loadIcon(iconFile));
}

// The alive flag falls first because the icon read may end later, and its deliver function uses
// the overlay.
SplashOverlay::~SplashOverlay() {
  *alive_ = false;
  state_->dispose();
  // Bin's remove() takes no widget and hides Container's, hence the qualified call.
  if (layerAttached_) Gtk::Container::remove(layer_);
  remove();
}

void SplashOverlay::onStateChanged() {
  if (!state_->showing()) {
    if (layerAttached_) {
      layerAttached_ = false;
      Gtk::Container::remove(layer_);
    }
    return;
  }
  layer_.queue_draw();
}

namespace {

struct IconLoad {
  Completer<void> done;
  std::shared_ptr<bool> alive;
  std::function<void(GdkPixbuf*)> deliver;
};

void onIconRead(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<IconLoad> load(static_cast<IconLoad*>(data));
  guardCallback("splash icon", [&] {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream_finish(result, &error);
    if (error != nullptr) g_error_free(error);
    if (pixbuf != nullptr) {
      if (*load->alive) load->deliver(pixbuf);
      g_object_unref(pixbuf);
    }
    // Reached after a failed read too, so the splash need not wait for the fallback.
    load->done.complete();
  });
}

}  // namespace

Future<void> SplashOverlay::loadIcon(const std::filesystem::path& file) {
  auto* load = new IconLoad{Completer<void>(), alive_, [this](GdkPixbuf* pixbuf) {
                              // With true, wrap takes a reference of its own, as onIconRead drops
                              // the one it holds.
                              icon_ = Glib::wrap(pixbuf, true);
                              layer_.queue_draw();
                            }};
  // Taken before the read starts, since load is deleted by the callback or the failure branch.
  Future<void> result = load->done.future();
  GFile* gfile = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(gfile, nullptr, &error);
  g_object_unref(gfile);
  if (stream == nullptr) {
    g_error_free(error);
    load->done.complete();
    delete load;
    return result;
  }
  gdk_pixbuf_new_from_stream_async(G_INPUT_STREAM(stream), nullptr, onIconRead, load);
  g_object_unref(stream);
  return result;
}

bool SplashOverlay::Layer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const SplashOverlayState& state = *owner_.state_;
  const ThemeColour& fill = kAppTheme.screenGradient[0];
  const double width = get_allocated_width(), height = get_allocated_height();
  // Fill and icon are joined in a group so that the layer's opacity applies once, to the finished
  // picture.
  cr->push_group();
  cr->set_source_rgb(fill.red(), fill.green(), fill.blue());
  cr->paint();
  if (owner_.icon_) {
    const double iw = owner_.icon_->get_width(), ih = owner_.icon_->get_height();
    // The smaller ratio fits the longer side to 256: a 512 x 256 icon gets 0.5 and is drawn 256 x
    // 128 before it grows.
    const double fit = std::min(kSplashIconSize / iw, kSplashIconSize / ih) * state.iconScale();
    cr->save();
    cr->translate(width / 2, height / 2);
    cr->scale(fit, fit);
    Gdk::Cairo::set_source_pixbuf(cr, owner_.icon_, -iw / 2, -ih / 2);
    cr->paint_with_alpha(state.iconOpacity());
    cr->restore();
  }
  cr->pop_group_to_source();
  cr->paint_with_alpha(state.layerOpacity());
  return true;
}

}  // namespace vellisar
