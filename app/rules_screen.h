#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app_root.h"
#include "app/rules_document.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "base/spawn.h"
#include "platform/asset_store.h"
#include "toolkit/animation_controller.h"
#include "toolkit/cubic.h"

namespace vellisar {

// The rules screen's state: the document, requested once, and the sections now open.
class RulesScreenState : public Notifier {
 public:
  enum class Phase { pending, loaded, failed };

  // Starts reading the language's rules at once; the read is never repeated.
  RulesScreenState(const AssetStore& assets, const std::string& languageCode);

  Phase phase() const { return phase_; }
  const std::vector<RulesSection>& sections() const { return sections_; }
  bool isOpen(int index) const { return open_.contains(index); }
  // Opens a closed section and closes an open one; any number may be open.
  void toggle(int index);

 private:
  Task<void> await(Future<std::vector<RulesSection>> document);

  Phase phase_ = Phase::pending;
  std::vector<RulesSection> sections_;
  std::set<int> open_;
  TaskScope tasks_;
};

// One block of a section's body.
Gtk::Widget* makeRulesBlockView(const RulesBlock& block);

// A body that is as tall as a share of its child: the child keeps its full height from the top,
// and what lies below the share is clipped away. Opening and closing run the share between 0 and
// 1 over 180 ms on an ease-out cubic.
class RulesBodyClip : public Gtk::Box {
 public:
  static constexpr Millis kDuration{180};
  static constexpr Cubic kCurve{0.215, 0.61, 0.355, 1.0};

  // `build` makes the (managed) content the first time the body opens.
  explicit RulesBodyClip(std::function<Gtk::Widget*()> build);

  void setOpen(bool open, bool animate = true);
  // The share of the content's height now shown, 0 to 1.
  double share() const;
  Gtk::Widget* content() { return content_; }

 protected:
  void on_realize() override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void ensureAnimation();

  std::function<Gtk::Widget*()> build_;
  Gtk::Widget* content_ = nullptr;
  bool open_ = false;
  std::unique_ptr<AnimationController> animation_;
};

// The chevron at the end of a section's header: pointing down when closed and up when open,
// turning linearly over 180 ms.
class RulesChevron : public Gtk::DrawingArea {
 public:
  RulesChevron();
  void setOpen(bool open, bool animate = true);
  double turn() const;  // 0 closed, 1 open

 protected:
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool open_ = false;
  std::unique_ptr<AnimationController> animation_;
};

// A section: a plain section header when it has no blocks, else a panel whose header row
// toggles it and whose body shows the blocks.
class RulesSectionTile : public Gtk::Box {
 public:
  RulesSectionTile(const RulesSection& section, bool open, std::function<void()> onToggle);

  void setOpen(bool open);
  bool opens() const { return body_ != nullptr; }
  Gtk::Widget* header() { return header_; }
  RulesBodyClip* body() { return body_; }

 private:
  Gtk::Widget* header_ = nullptr;
  RulesBodyClip* body_ = nullptr;
  RulesChevron* chevron_ = nullptr;
};

// The screen of "/rules": an app bar with a back arrow and the title over the document, a
// spinner while it loads, or the error text when it cannot be read.
class RulesScreen : public Gtk::Box {
 public:
  RulesScreen(const AssetStore& assets, SettingsStore& settings);
  ~RulesScreen() override;

  RulesScreenState& state() { return *state_; }
  RulesSectionTile* tile(int index);

 protected:
  void on_realize() override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void refresh();
  void showDocument();
  void applyTexts();

  const AssetStore& assets_;
  SettingsStore& settings_;
  std::unique_ptr<RulesScreenState> state_;
  ListenerId listener_ = 0;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Stack body_;
  Gtk::Spinner spinner_;
  Gtk::Label error_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<RulesSectionTile*> tiles_;
  bool listBuilt_ = false;
  // After a change of language the texts follow; the rules stay as read.
  RootRebuildListener rebuilt_{*this, "rules texts", [this] { applyTexts(); }};
};

// The bundle's packaged assets: the launcher's when it runs the application, else those beside
// the running program.
const AssetStore& bundleAssets();

}  // namespace vellisar
