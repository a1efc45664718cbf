#pragma once
#include "app/first_frame.h"
#include "embedding/app_entry.h"
#include "toolkit/frame_callbacks.h"

namespace vellisar {

// The launcher's view as the application's binding: its hold on the first frame, its root
// widget and its post-frame callbacks.
class HostBinding : public UiBinding, public FrameCallbacks {
 public:
  // `host` outlives the binding (it belongs to the view).
  explicit HostBinding(const VlAppHost* host) : host_(host) {}

  void holdFirstFrame() override;
  void releaseFirstFrame() override;
  void attachRoot(Gtk::Widget& root) override;
  FrameCallbacks& frameCallbacks() override { return *this; }
  std::filesystem::path assetsDirectory() const override;
  void addPostFrameCallback(std::function<void()> callback) override;

 private:
  const VlAppHost* host_;
};

}  // namespace vellisar
