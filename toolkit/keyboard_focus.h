#pragma once
#include <gtkmm/adjustment.h>
#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace vellisar {

// The focus widget of the window that `widget` is in, or null.
Gtk::Widget* windowFocus(const Gtk::Widget& widget);
// Whether the window's focus is `root` or below it.
bool holdsFocus(const Gtk::Widget& root);

// Gives the focus to the first control of `root` in Tab order, wherever it was in `root` before
// (GTK would go on from there, or back to a control remembered from an earlier visit); a control
// marked with `startWithFocus` below `root` goes before it. Returns false when `root` is not on
// screen or has no control; a focus that was in it is then gone.
bool focusFirstControl(Gtk::Widget& root);

// Makes `control` the one that `focusFirstControl` picks in any root that holds it: the safe
// answer of a question, so that Return on a question just put up does not confirm it.
void startWithFocus(Gtk::Widget& control);

// Runs `action` once, after the next frame of `widget`'s window has been laid out and painted
// (at once when the widget is in no window): the Tab order follows where controls are, so a
// page or dialog just put up is focused then. `action` checks that what it touches still lives.
void afterNextPaint(Gtk::Widget& widget, std::function<void()> action);

// Tab and Shift+Tab go through `container`'s children in `order` (backwards for Shift+Tab)
// instead of by their places on screen; the children outlive the container's signal.
void setTabOrder(Gtk::Widget& container, std::vector<Gtk::Widget*> order);

// Page Up, Page Down, Home and End without modifiers scroll `adjustment` as a GTK list does.
// Returns whether the key was one of them.
bool scrollByPageKey(const Glib::RefPtr<Gtk::Adjustment>& adjustment, const GdkEventKey& event);

}  // namespace vellisar
