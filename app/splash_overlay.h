#pragma once
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/future.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "toolkit/animation_controller.h"
#include "toolkit/cubic.h"
#include "toolkit/frame_callbacks.h"

namespace vellisar {

inline constexpr const char* kSplashIconAsset = "assets/icon/vellisar_splash_icon.png";
inline constexpr int kSplashIconSize = 256;
inline constexpr Millis kSplashFallback{1000};
inline constexpr Millis kSplashHold{900};
inline constexpr Millis kSplashFade{600};
inline constexpr Cubic kSplashFadeCurve{0.645, 0.045, 0.355, 1.0};
inline constexpr CurveInterval kSplashIconFade{0.0, 0.55, {0.0, 0.0, 0.58, 1.0}};
inline constexpr Cubic kSplashIconGrowthCurve{0.215, 0.61, 0.355, 1.0};

// The splash layer's timeline, free of widgets: the icon's load or the fallback, the frame
// after it (which releases the first frame), the hold, and the fade. Every timer, frame and
// load completion first checks that the state is still mounted.
class SplashOverlayState : public std::enable_shared_from_this<SplashOverlayState> {
 public:
  SplashOverlayState(Scheduler& scheduler, FrameCallbacks& frames,
                     std::function<void()> releaseFirstFrame);
  ~SplashOverlayState();

  // Once (precacheStarted guards it): awaits `iconLoaded` (a failure counts as done) and
  // starts the fallback timer; whichever ends first makes the icon ready.
  void start(Future<void> iconLoaded);
  // Cancels both timers and the controller; nothing happens afterwards.
  void dispose();

  bool showing() const { return showing_; }
  bool precacheStarted() const { return precacheStarted_; }
  bool released() const { return released_; }
  bool mounted() const { return mounted_; }

  double layerOpacity() const;
  double iconOpacity() const;
  double iconScale() const;

  // Every change of what the layer shows (each fade step, and the end).
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  void iconReady();
  void afterFrame();
  void changed();

  Scheduler& scheduler_;
  FrameCallbacks& frames_;
  std::function<void()> releaseFirstFrame_;
  std::function<void()> onChanged_;
  bool showing_ = true;
  bool precacheStarted_ = false;
  bool released_ = false;
  bool mounted_ = true;
  TimerHandle fallbackTimer_;
  TimerHandle holdTimer_;
  std::unique_ptr<AnimationController> controller_;
  TaskScope tasks_;
};

// The start-up splash over the whole application: a full-area fill of the first screen
// gradient colour with the icon centred, which lets every press through to the application
// beneath. After the fade it is gone for good, and the child is shown alone.
class SplashOverlay : public Gtk::Overlay {
 public:
  SplashOverlay(Gtk::Widget& child, std::filesystem::path iconFile, Scheduler& scheduler,
                FrameCallbacks& frames, std::function<void()> releaseFirstFrame);
  ~SplashOverlay() override;

  const SplashOverlayState& state() const { return *state_; }
  bool iconLoaded() const { return static_cast<bool>(icon_); }

 private:
  class Layer : public Gtk::DrawingArea {
   public:
    explicit Layer(SplashOverlay& owner) : owner_(owner) {}

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    SplashOverlay& owner_;
  };

  Future<void> loadIcon(const std::filesystem::path& file);
  void onStateChanged();

  std::shared_ptr<SplashOverlayState> state_;
  Layer layer_;
  bool layerAttached_ = false;
  Glib::RefPtr<Gdk::Pixbuf> icon_;
  std::shared_ptr<bool> alive_;
};

}  // namespace vellisar
