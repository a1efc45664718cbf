#include "toolkit/navigator.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "base/errors.h"
#include "base/guard.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/page_state.h"

namespace vellisar {

namespace {
Glib::ustring pageName(const Route& route) { return "page-" + std::to_string(route.id()); }
}  // namespace

Route::Route(std::string name, Builder builder, PageTransition transition,
             std::unique_ptr<ResultSlot> result)
    : name_(std::move(name)),
      builder_(std::move(builder)),
      transition_(transition),
      result_(std::move(result)) {}

Route::~Route() = default;

Navigator::Navigator(RouteTable routes, const std::string& initialRoute,
                     PageTransition namedTransition)
    : table_(std::move(routes)), namedTransition_(namedTransition) {
  set_hhomogeneous(true);
  set_vhomogeneous(true);
  property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running()) dropLeavingPages();
  });
  auto first =
      std::make_unique<PageRoute<>>(initialRoute, builderFor(initialRoute), PageTransition::none());
  pushRoute(std::move(first), false);
}

Navigator::~Navigator() {
  auto removed = std::move(routes_);
  routes_.clear();
  for (auto& route : removed) {
    if (auto* page = dynamic_cast<MountedPage*>(route->page())) page->unmount();
  }
  for (auto& route : removed) {
    routeRemoved_.emit(*route);
    try {
      route->result_->finish({});
    } catch (...) {
      // Only a typed answer can fail, and none is given here.
    }
  }
  // The pages go with the routes; gtkmm takes each out of the stack as it is deleted.
  removed.clear();
  leaving_.clear();
}

Navigator* Navigator::of(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(w)) return navigator;
  }
  return nullptr;
}

Route::Builder Navigator::builderFor(const std::string& name) const {
  auto it = table_.find(name);
  if (it == table_.end()) throw StateError("no route named " + name);
  return it->second;
}

void Navigator::pushRoute(std::unique_ptr<Route> route, bool replaceAboveFirst) {
  route->page_ = route->builder_();
  if (!route->page_) throw StateError("the route " + route->name() + " built no page");
  route->id_ = nextId_++;
  const std::string previous = routes_.empty() ? "" : routes_.back()->name();

  std::vector<std::unique_ptr<Route>> removed;
  if (replaceAboveFirst && routes_.size() > 1) removed = takeFrom(1);

  Gtk::Widget& page = *route->page_;
  add(page, pageName(*route));
  page.show();
  const PageTransition transition = route->transition();
  routes_.push_back(std::move(route));
  set_transition_duration(static_cast<guint>(transition.inDuration.count()));
  set_transition_type(transition.in);
  set_visible_child(pageName(*routes_.back()));
  dropLeavingPagesIfStill();
  announceTop(previous);
  finishRemoved(std::move(removed), {});
}

std::vector<std::unique_ptr<Route>> Navigator::takeFrom(size_t from) {
  std::vector<std::unique_ptr<Route>> removed;
  for (size_t i = from; i < routes_.size(); ++i) removed.push_back(std::move(routes_[i]));
  routes_.resize(from);
  Gtk::Widget* visible = get_visible_child();
  for (auto& route : removed) {
    // The visible page stays in the stack until its way out has been drawn.
    if (route->page() == visible) {
      leaving_.push_back(route->page_);
    } else {
      remove(*route->page_);
    }
  }
  return removed;
}

void Navigator::showTop(const PageTransition* leaving) {
  if (routes_.empty()) return;
  const PageTransition transition = leaving ? *leaving : PageTransition::none();
  set_transition_duration(static_cast<guint>(transition.outDuration.count()));
  set_transition_type(transition.out);
  set_visible_child(pageName(*routes_.back()));
  dropLeavingPagesIfStill();
}

void Navigator::dropLeavingPagesIfStill() {
  if (!get_transition_running()) dropLeavingPages();
}

void Navigator::dropLeavingPages() {
  auto leaving = std::move(leaving_);
  leaving_.clear();
  for (auto& page : leaving) {
    if (page.get() != get_visible_child()) remove(*page);
  }
  releaseLater(std::move(leaving));
}

void Navigator::releaseLater(std::vector<std::shared_ptr<Gtk::Widget>> pages) {
  if (pages.empty()) return;
  // A page is often removed from inside one of its own signal handlers (a back button):
  // the widget goes on the next idle turn, after that handler has returned.
  Glib::signal_idle().connect_once([pages = std::move(pages)]() mutable { pages.clear(); });
}

void Navigator::pop(std::any result) {
  if (routes_.size() <= 1) return;
  const std::string previous = routes_.back()->name();
  const PageTransition leaving = routes_.back()->transition();
  auto removed = takeFrom(routes_.size() - 1);
  showTop(&leaving);
  announceTop(previous);
  finishRemoved(std::move(removed), std::move(result));
}

void Navigator::popToFirst() {
  if (routes_.size() <= 1) return;
  const std::string previous = routes_.back()->name();
  const PageTransition leaving = routes_.back()->transition();
  auto removed = takeFrom(1);
  showTop(&leaving);
  announceTop(previous);
  finishRemoved(std::move(removed), {});
}

void Navigator::removePageOf(const Gtk::Widget& widget) {
  const Route* route = routeOf(widget);
  if (route == nullptr) return;
  if (route == routes_.back().get()) {
    pop();
    return;
  }
  auto it = std::find_if(routes_.begin(), routes_.end(),
                         [route](const auto& r) { return r.get() == route; });
  if (it == routes_.begin()) return;  // the first page stays
  std::vector<std::unique_ptr<Route>> removed;
  removed.push_back(std::move(*it));
  routes_.erase(it);
  remove(*removed.back()->page_);
  finishRemoved(std::move(removed), {});
}

void Navigator::unmountPages() {
  for (auto& route : routes_) {
    if (auto* page = dynamic_cast<MountedPage*>(route->page())) page->unmount();
  }
}

const Route* Navigator::routeOf(const Gtk::Widget& widget) const {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    for (const auto& route : routes_) {
      if (route->page() == w) return route.get();
    }
    if (w == this) break;
  }
  return nullptr;
}

std::vector<std::string> Navigator::routeNames() const {
  std::vector<std::string> names;
  for (const auto& route : routes_) names.push_back(route->name());
  return names;
}

void Navigator::announceTop(const std::string& previous) {
  if (routes_.empty()) return;
  // At once: the stack has just put back whatever control the page had before.
  focusTop();
  topChanged_.emit(previous, routes_.back()->name());
}

void Navigator::on_map() {
  Gtk::Stack::on_map();
  // The window's first focus is GTK's guess before anything is laid out: it is replaced.
  focusTop(true);
}

void Navigator::focusTop() { focusTop(false); }

void Navigator::focusTop(bool replaceGuess) {
  if (routes_.empty() || !get_mapped()) return;
  Gtk::Widget* focus = windowFocus(*this);
  if (focus != nullptr && !holdsFocus(*this)) return;
  // Not a control of a page on its way out, nor one the stack gave back from an earlier visit.
  if (focus != nullptr) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  }
  // Once the page is laid out: Tab goes by where its controls are.
  std::weak_ptr<bool> alive = alive_;
  afterNextPaint(*this, [this, alive, replaceGuess] {
    if (alive.expired() || routes_.empty() || !get_mapped()) return;
    // Unless something took the focus meanwhile (a dialog, a click, the page itself).
    Gtk::Widget* now = windowFocus(*this);
    if (now == nullptr || (replaceGuess && holdsFocus(*this))) {
      focusFirstControl(*routes_.back()->page());
    }
  });
}

void Navigator::finishRemoved(std::vector<std::unique_ptr<Route>> removed, std::any topResult) {
  // Unmounted first, so whatever resumes on the answers below finds the page gone.
  std::vector<std::shared_ptr<Gtk::Widget>> pages;
  for (auto& route : removed) {
    if (auto* page = dynamic_cast<MountedPage*>(route->page())) page->unmount();
    pages.push_back(std::move(route->page_));
  }
  releaseLater(std::move(pages));
  // The highest page gets the value; every other removed page answers none. A failure to
  // answer (a value of the wrong type) comes last, once every page has had its answer.
  std::exception_ptr failure;
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    routeRemoved_.emit(**it);
    try {
      (*it)->result_->finish(it == removed.rbegin() ? std::move(topResult) : std::any());
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vellisar
