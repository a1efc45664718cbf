#pragma once
#include <gdk/gdk.h>
#include <sigc++/connection.h>

namespace Gtk {
class Widget;
}

namespace vellisar {

class DialogLayer;
class Navigator;

// A page that does something of its own on back (the root menu asks to quit).
class BackHandler {
 public:
  virtual ~BackHandler() = default;
  virtual void handleBack() = 0;
};

// A page that offers undo: Ctrl+Z presses its undo button when it is offered. Returns whether
// it was.
class UndoHandler {
 public:
  virtual ~UndoHandler() = default;
  virtual bool handleUndo() = 0;
};

// The desktop's back: Escape or Alt+Left in the window, while no dialog is open, goes to the
// top page's BackHandler, or else closes the top page (the first page never closes). Ctrl+Z,
// while no dialog is open, goes to the top page's UndoHandler.
class DesktopBack {
 public:
  // Listens on the window that `root` is in, now or once it is put in one; the three outlive it.
  DesktopBack(Gtk::Widget& root, Navigator& navigator, DialogLayer& dialogs);
  DesktopBack(const DesktopBack&) = delete;
  DesktopBack& operator=(const DesktopBack&) = delete;
  ~DesktopBack();

  // Whether the key is a back key and was taken.
  bool handleKey(const GdkEventKey& event);

  static bool isBackKey(const GdkEventKey& event);
  // Ctrl+Z in any keyboard layout.
  static bool isUndoKey(const GdkEventKey& event);

 private:
  void follow();

  Gtk::Widget& root_;
  Navigator& navigator_;
  DialogLayer& dialogs_;
  sigc::connection hierarchy_;
  sigc::connection keys_;
};

}  // namespace vellisar
