#pragma once
#include <gtkmm/stack.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/future.h"
#include "base/scheduler.h"
#include "toolkit/page_result.h"

namespace vellisar {

// How a page comes in (over the page beneath) and goes out again.
struct PageTransition {
  Gtk::StackTransitionType in = Gtk::STACK_TRANSITION_TYPE_OVER_LEFT;
  Gtk::StackTransitionType out = Gtk::STACK_TRANSITION_TYPE_UNDER_RIGHT;
  Millis inDuration{300};
  Millis outDuration{300};

  // The transition of named routes.
  static PageTransition standard() { return {}; }
  // Nothing moves: the page is simply there.
  static PageTransition none() {
    return {Gtk::STACK_TRANSITION_TYPE_NONE, Gtk::STACK_TRANSITION_TYPE_NONE, Millis(0), Millis(0)};
  }
};

// One page of the navigator: how to build it, how it moves and what it answers. The page is
// built when the route is pushed; the navigator owns it until it is removed.
class Route {
 public:
  using Builder = std::function<std::shared_ptr<Gtk::Widget>()>;

  Route(std::string name, Builder builder, PageTransition transition,
        std::unique_ptr<ResultSlot> result);
  virtual ~Route();

  const std::string& name() const { return name_; }
  const PageTransition& transition() const { return transition_; }
  // The built page; null before the push.
  Gtk::Widget* page() const { return page_.get(); }
  // Unique within its navigator once pushed.
  int id() const { return id_; }

 protected:
  const ResultSlot& resultSlot() const { return *result_; }

 private:
  friend class Navigator;
  std::string name_;
  Builder builder_;
  PageTransition transition_;
  std::unique_ptr<ResultSlot> result_;
  std::shared_ptr<Gtk::Widget> page_;
  int id_ = 0;
};

// A route whose page answers a T (std::monostate for pages that answer nothing).
template <typename T = std::monostate>
class PageRoute : public Route {
 public:
  PageRoute(std::string name, Builder builder,
            PageTransition transition = PageTransition::standard())
      : Route(std::move(name), std::move(builder), transition,
              std::make_unique<TypedResultSlot<T>>()) {}

  Future<std::optional<T>> result() const {
    return static_cast<const TypedResultSlot<T>&>(resultSlot()).future();
  }
};

// The stack of pages: named routes from a table, pushed and popped with their transitions.
// Every page answers once: with the value it was popped with, or none when it is removed in any
// other way (popped without a value, popped to the first, replaced, the navigator destroyed).
// Results are given after the stack has changed, so an awaiting screen may navigate again, and
// after a removed page that is a MountedPage has been unmounted (toolkit/page_state.h). The
// widget itself goes on the next idle turn, once its way out has been drawn.
class Navigator : public Gtk::Stack {
 public:
  using RouteTable = std::map<std::string, Route::Builder>;

  Navigator(RouteTable routes, const std::string& initialRoute,
            PageTransition namedTransition = PageTransition::standard());
  ~Navigator() override;

  // The nearest navigator above `widget`, or null.
  static Navigator* of(const Gtk::Widget& widget);

  // A StateError for a name the table lacks; a builder's exception propagates, nothing pushed.
  template <typename T = std::monostate>
  Future<std::optional<T>> pushNamed(const std::string& name) {
    return push(std::make_unique<PageRoute<T>>(name, builderFor(name), namedTransition_));
  }
  template <typename T>
  Future<std::optional<T>> push(std::unique_ptr<PageRoute<T>> route) {
    auto result = route->result();
    pushRoute(std::move(route), false);
    return result;
  }
  // Removes every page above the first (each answers none), then pushes `route`.
  template <typename T>
  Future<std::optional<T>> pushReplacingAboveFirst(std::unique_ptr<PageRoute<T>> route) {
    auto result = route->result();
    pushRoute(std::move(route), true);
    return result;
  }
  template <typename T = std::monostate>
  Future<std::optional<T>> pushNamedReplacingAboveFirst(const std::string& name) {
    return pushReplacingAboveFirst(
        std::make_unique<PageRoute<T>>(name, builderFor(name), namedTransition_));
  }

  // The top page answers `result` (empty: none) and goes. The first page never goes.
  void pop(std::any result = {});
  void popToFirst();
  // Removes the page that holds `widget` wherever it is in the stack; it answers none.
  void removePageOf(const Gtk::Widget& widget);

  // Unmounts every page (toolkit/page_state.h), for a teardown of everything around them.
  void unmountPages();

  // The first control of the top page takes the keyboard focus once it is laid out, unless the
  // focus is outside the pages (in a dialog above them) or something takes it first. The
  // navigator does so after every change of the top.
  void focusTop();

  bool canPop() const { return routes_.size() > 1; }
  size_t depth() const { return routes_.size(); }
  const Route* topRoute() const { return routes_.empty() ? nullptr : routes_.back().get(); }
  // The route whose page is or holds `widget`, or null.
  const Route* routeOf(const Gtk::Widget& widget) const;
  std::vector<std::string> routeNames() const;

  // The top page changed: the previous top's name ("" at the start) and the new one's.
  sigc::signal<void(const std::string&, const std::string&)>& signalTopChanged() {
    return topChanged_;
  }
  // A page left the stack; its dialogs answer none here.
  sigc::signal<void(const Route&)>& signalRouteRemoved() { return routeRemoved_; }

 private:
  Route::Builder builderFor(const std::string& name) const;
  void pushRoute(std::unique_ptr<Route> route, bool replaceAboveFirst);
  // Takes routes [from, end) out of the stack; the top of what remains becomes visible.
  std::vector<std::unique_ptr<Route>> takeFrom(size_t from);
  void showTop(const PageTransition* leaving);
  void dropLeavingPages();
  void dropLeavingPagesIfStill();
  static void releaseLater(std::vector<std::shared_ptr<Gtk::Widget>> pages);
  void finishRemoved(std::vector<std::unique_ptr<Route>> removed, std::any topResult);
  void announceTop(const std::string& previous);
  void focusTop(bool replaceGuess);

 protected:
  void on_map() override;

 private:
  RouteTable table_;
  PageTransition namedTransition_;
  std::vector<std::unique_ptr<Route>> routes_;
  std::vector<std::shared_ptr<Gtk::Widget>> leaving_;
  int nextId_ = 1;
  sigc::signal<void(const std::string&, const std::string&)> topChanged_;
  sigc::signal<void(const Route&)> routeRemoved_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellisar
