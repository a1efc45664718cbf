#pragma once
#include <filesystem>

namespace Gtk {
class Widget;
}

namespace vellisar {

class FrameCallbacks;

// The UI toolkit's binding as the application sees it: the view that hosts it, with its hold
// on the first frame and its frames.
class UiBinding {
 public:
  virtual ~UiBinding() = default;
  virtual void holdFirstFrame() = 0;
  virtual void releaseFirstFrame() = 0;
  // The view shows `root` as its only child.
  virtual void attachRoot(Gtk::Widget& root) = 0;
  virtual FrameCallbacks& frameCallbacks() = 0;
  virtual std::filesystem::path assetsDirectory() const = 0;
};

// The process-wide binding: set once by the library's entry point.
UiBinding* uiBinding();
void setUiBinding(UiBinding* binding);

// Keeps the binding and holds its first frame back (one hold).
void holdFirstFrame(UiBinding& binding);
// While the binding kept by holdFirstFrame is there, lets it draw its first frame and forgets
// it; further calls do nothing.
void releaseFirstFrame();
// Whether a hold is still kept (the first frame not yet released).
bool firstFrameHeld();

}  // namespace vellisar
