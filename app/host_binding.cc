/*
 * Forwards the application's binding calls to the function pointers of the host struct, and
 * carries C++ callbacks through its plain function-and-data interface.
 */
#include "app/host_binding.h"

#include <gtkmm/widget.h>

#include "base/guard.h"

namespace vellisar {

namespace {
void runFrameCallback(gpointer data) {
  // Takes ownership of the function that addPostFrameCallback allocated, so it is freed after
  // running. The host must therefore deliver each registration no more than once.
  std::unique_ptr<std::function<void()>> callback(static_cast<std::function<void()>*>(data));
  guardCallback("post-frame callback", *callback);
}
}  // namespace

void HostBinding::holdFirstFrame() { host_->hold_first_frame(host_->view); }

void HostBinding::releaseFirstFrame() { host_->release_first_frame(host_->view); }

void HostBinding::attachRoot(Gtk::Widget& root) {
  host_->set_root_widget(host_->view, root.gobj());
}

std::filesystem::path HostBinding::assetsDirectory() const {
  return host_->assets_path != nullptr ? host_->assets_path : "";
}

void HostBinding::addPostFrameCallback(std::function<void()> callback) {
  host_->add_post_frame_callback(host_->view, runFrameCallback,
                                 new std::function<void()>(std::move(callback)));
}

}  // namespace vellisar
