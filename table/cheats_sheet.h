#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/future.h"
#include "table/cheats_controller.h"
#include "toolkit/refresh_binding.h"

namespace vellisar {

// The table screen's rigged redeal for a seat.
using RiggedRedeal = std::function<void(int seat)>;

// The panel's button: cream on a rounded dark surface; muted on a fainter one, and deaf to
// taps, when disabled.
class CheatsButton : public Gtk::Button {
 public:
  CheatsButton(const std::string& label, std::function<void()> action, bool disabled = false);

 protected:
  void on_clicked() override;

 private:
  std::function<void()> action_;
};

// A heading in gold over a divider line.
Gtk::Widget* makeCheatsHeading(const std::string& text);
Gtk::Label* makeCheatsLabel(const std::string& text);
Gtk::Label* makeCheatsNote(const std::string& text);

// One line: the label (and the note below it) in a narrow column, a small field with the value,
// then a button per step. A step or a submitted whole number goes to `onChange`, raised to the
// minimum when one is given.
class CheatsNumberRow : public Gtk::Box {
 public:
  CheatsNumberRow(const std::string& label, const std::optional<std::string>& note, int64_t value,
                  const std::vector<int64_t>& steps, std::optional<int64_t> minimum,
                  std::function<void(int64_t)> onChange);

  Gtk::Entry& field() { return field_; }
  CheatsButton* step(int64_t step);

 private:
  Gtk::Entry field_;
  std::vector<std::pair<int64_t, CheatsButton*>> steps_;
};

// The step's label: "+5" for steps of 1 or more, "-5" otherwise.
std::string cheatsStepLabel(int64_t step);

// The label and the note filling the width, then a gold switch.
class CheatsSwitchRow : public Gtk::Box {
 public:
  CheatsSwitchRow(const std::string& label, const std::string& note, bool value,
                  std::function<void(bool)> onChange);
  Gtk::Switch& toggle() { return switch_; }

 private:
  Gtk::Switch switch_;
  std::function<void(bool)> onChange_;
};

// A button at the left with the note below it.
class CheatsActionRow : public Gtk::Box {
 public:
  CheatsActionRow(const std::string& label, const std::string& note, std::function<void()> action);
};

// The sections read the controller now; their controls act on it only while it is there and not
// disposed.
Gtk::Widget* makeCheatsSeatSection(const std::shared_ptr<CheatsController>& controller, int seat,
                                   const RiggedRedeal& riggedRedeal);
Gtk::Widget* makeCheatsTableSection(const std::shared_ptr<CheatsController>& controller);

// The sheet's content: the header line, then a section per seat and the table's, or only a note
// without a runner. Built again after every notification of the controller. It holds the
// controller weakly: once that is disposed or gone (its game was replaced), the sheet closes.
class CheatsSheet : public Gtk::ScrolledWindow {
 public:
  CheatsSheet(std::weak_ptr<CheatsController> controller, RiggedRedeal riggedRedeal);
  ~CheatsSheet() override;

  void rebuild();
  Gtk::Box& list() { return list_; }

 protected:
  void on_realize() override;

 private:
  std::weak_ptr<CheatsController> controller_;
  RiggedRedeal riggedRedeal_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 14};
  // Schedules the rebuild; the sheet listens itself, since the controller may go first.
  std::unique_ptr<RefreshBinding> binding_;
  ListenerId listener_ = 0;
};

// Opens the panel as a modal bottom sheet over a black barrier at 55 %: it opens at 0.85 of the
// height, may be dragged between 0.4 and 0.95 and closes when dragged below that or when the
// barrier is tapped, and when its controller is disposed. Completes when it closes.
Future<void> showCheatsSheet(Gtk::Widget& context, std::weak_ptr<CheatsController> controller,
                             RiggedRedeal riggedRedeal);

// Lets the single-player table screens make the developer panel for their table games while
// cheatsAvailable() holds: a CheatsController whose sheet opens over the screen, with the
// screen state's rigged redeal.
void installTableCheats();

}  // namespace vellisar
