#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_bar.h"
#include "app/gameplay_guard.h"
#include "app/labeled_row.h"
#include "app/panels.h"
#include "app/setting_rows.h"
#include "app/settings_store.h"
#include "base/task.h"
#include "game/agreement_groups.h"
#include "game/agreement_presets.h"
#include "game/saved_match_store.h"
#include "toolkit/navigator.h"
#include "toolkit/page_state.h"
#include "toolkit/refresh_binding.h"

namespace vellisar {

class AppStrings;

// The picker's label of a preset id: "Classic", "Strict table", ... and "Custom" for any other.
std::string presetLabel(const AppStrings& strings, std::optional<std::string_view> id);
// The description under the picker; none (a record that is no preset) has its own.
std::string presetDescription(const AppStrings& strings, std::optional<std::string_view> id);
// A chip's label: "Unlimited" for 0 barrel attempts, "Off" for a 0 trap, else the number.
std::string agreementChipLabel(const AppStrings& strings, std::string_view key, int64_t value);

// A small rounded value chip: a plain button whose look follows its state (selected, and
// whether its row is inactive); a tap always reports, the screen decides what it means.
class AgreementChip : public Gtk::Button {
 public:
  AgreementChip(std::string name, std::function<void()> onTap);
  void showState(const std::string& label, bool selected, bool inactive);
  bool selected() const { return selected_; }

 protected:
  void on_clicked() override;

 private:
  std::function<void()> onTap_;
  bool selected_ = false;
};

// Chips in lines (add them managed): as many on a line as fit, in order, `columnSpacing` apart,
// and the next line `rowSpacing` below. It asks for the widest chip as its minimum width and for
// all of them on one line as its natural width, so that a row puts it beside its label when
// that fits.
class ChipWrap : public Gtk::Container {
 public:
  ChipWrap(int columnSpacing, int rowSpacing);
  ~ChipWrap() override;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }

 private:
  // Each visible chip's place for a width; returns the height taken.
  int layout(int width, std::vector<Gtk::Allocation>* places) const;

  int columnSpacing_;
  int rowSpacing_;
  std::vector<Gtk::Widget*> chips_;
};

// A numeric agreement: its label beside (or over) a wrap of value chips.
class NumericAgreementRow : public Gtk::Box {
 public:
  NumericAgreementRow(const NumericAgreement& agreement, std::function<void(int64_t)> onChoice);
  void show(const AppStrings& strings, const Agreements& rules);
  const std::vector<AgreementChip*>& chips() const { return chips_; }
  Gtk::Label& label() { return label_; }
  ChipWrap& wrap() { return wrap_; }

 private:
  const NumericAgreement& agreement_;
  std::function<void(int64_t)> onChoice_;
  std::vector<int64_t> shownChoices_;
  std::vector<AgreementChip*> chips_;
  Gtk::Label label_;
  ChipWrap wrap_{6, 0};
};

// The editor's side that awaits: the check of the saved game, and what the guard keeps.
struct AgreementsScreenState : AgreementsGuard {
  AgreementsScreenState(std::unique_ptr<ScreenHost> host, SavedMatchStore& savedGames,
                        RunningGame runningGame)
      : AgreementsGuard(*host, savedGames, runningGame), ownHost(std::move(host)) {}
  std::unique_ptr<ScreenHost> ownHost;
};

// Edits the house rules: the rule-set picker, then every group of agreements as value chips and
// switches. The rows are made once and follow the settings store in place, so the list keeps
// its scroll position and every control shows the stored record. An edit that would change the
// record goes through the gameplay-change guard; the change it runs stores the record made
// from the stored one at that moment.
class AgreementsScreen : public Gtk::Box, public PageState<AgreementsScreenState> {
 public:
  // How an edit reaches the guard; applyAgreementsChange in the application.
  using ChangeRunner =
      std::function<Task<void>(std::weak_ptr<AgreementsGuard>, std::function<void()>)>;

  AgreementsScreen(SettingsStore& store, SavedMatchStore& savedGames, RunningGame runningGame,
                   ChangeRunner runChange = applyAgreementsChange);
  ~AgreementsScreen() override;

  // Shows the stored record now; notifications of the store do so once per loop turn.
  void refresh();
  int refreshCount() const { return refreshes_; }

  AppBar& appBar() { return bar_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  AgreementChip& presetChip(std::string_view id);
  NumericAgreementRow& numericRow(std::string_view key);
  SwitchRow& switchRow(std::string_view key);
  Gtk::Label& presetDescriptionLabel() { return description_; }
  ChipWrap& presetWrap() { return presetWrap_; }

 protected:
  void on_realize() override;

 private:
  struct Group {
    const AgreementGroup* group;
    SettingsSection* section;
  };
  void checkSavedGame();
  void edit(std::function<bool(const Agreements&)> changes, std::function<Agreements()> make);

  SettingsStore& store_;
  SavedMatchStore& savedGames_;
  ChangeRunner runChange_;
  Notifier guardChanged_;
  std::unique_ptr<RefreshBinding> binding_;
  int refreshes_ = 0;

  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  AppBar bar_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 20};
  SettingsSection* presetSection_ = nullptr;
  Gtk::Box presetBody_{Gtk::ORIENTATION_VERTICAL, 10};
  ChipWrap presetWrap_{8, 8};
  Gtk::Label description_;
  std::vector<AgreementChip*> presetChips_;
  std::vector<Group> groups_;
  std::vector<std::pair<const NumericAgreement*, NumericAgreementRow*>> numeric_;
  std::vector<std::pair<const BooleanAgreement*, SwitchRow*>> switches_;
};

// The editor's page, opened with the game it was opened over.
Route::Builder agreementsScreenPage(SettingsStore& settings, SavedMatchStore& savedGames,
                                    RunningGame runningGame);

}  // namespace vellisar
