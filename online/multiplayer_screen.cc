/*
 * Runs the online lobby page: a form that connects to the server, a view of the joined room, and
 * the table that takes the page over once a game starts. Creating, quick matching and joining go
 * through connectAndSend, which opens the connection and sends one message. The answers come back
 * through onServerMessage, which updates the room fields and calls rebuild to redraw the widgets
 * from them. A started game creates the table, then its driver, then its screen, and the driver is
 * handed the server's messages from there on. Coroutines check alive_ after a wait before they
 * touch the page.
 */
#include "online/multiplayer_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <utility>

#include "app/app_dialogs.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/first_frame.h"
#include "app/menu_route.h"
#include "app/panels.h"
#include "app/running_game.h"
#include "base/debug_log.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"
#include "l10n/ui_text_table.h"
#include "table/table_side_buttons.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
constexpr Millis kMessageShown{4000};
// The two keys name what loadDisplayName and loadAiSkill read back in a later run; under a changed
// key the values already stored are no longer found.
constexpr const char* kDisplayNameKey = "mp_display_name";
constexpr const char* kAiSkillKey = "mp_ai_skill";
constexpr const char* kJoinIcon = "vellisar-log-in-symbolic";
// The natural width the column asks for; content whose minimum is wider still gets its minimum.
constexpr int kLobbyWidth = 440;
// Between the lobby's column and the back arrow or the message bar.
constexpr int kLobbyGap = 8;

// The lobby's column: as wide as the window allows up to its greatest width, never wider,
// centred across the width it is given, with the room above and below that its place asks for.
class LobbyColumn : public Gtk::Box {
 public:
  struct Room {
    int top = 0;
    int bottom = 0;
  };
  // The room above and below the column whose left edge is that far into the page.
  using RoomFor = std::function<Room(int left)>;

  // The callable is asked both while measuring and while allocating, so it has to give the same
  // room for the same left edge, or the height asked for and the height used drift apart.
  explicit LobbyColumn(RoomFor room)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), room_(std::move(room)) {}

 protected:
  // The height depends on the width twice over: labels wrap, and the room above changes with how
  // far the centred column stands from the left edge.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // Replaces the content's own natural width: a minimum of 300 gives 440, and a minimum of 500
    // gives 500, so a long label wraps rather than widening the column.
    natural = std::max(minimum, kLobbyWidth);
  }
  // Measures the box at the width it will really get, not at the width offered, and adds the room
  // above and below to both heights.
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    const int inner = innerWidth(width);
    Gtk::Box::get_preferred_height_for_width_vfunc(inner, minimum, natural);
    // The same left edge as on_size_allocate works out: a width of 1000 gives an inner width of
    // 440 and a left edge of 280.
    const Room room = room_((width - inner) / 2);
    minimum += room.top + room.bottom;
    natural += room.top + room.bottom;
  }
  // Asked without a width, it answers for the minimum width, where the wrapped labels need the
  // most lines.
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    int width = 0;
    int unused = 0;
    get_preferred_width_vfunc(width, unused);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    const int inner = innerWidth(allocation.get_width());
    const int left = (allocation.get_width() - inner) / 2;
    const Room room = room_(left);
    // A page 1000 wide gives a box 440 wide starting 280 in. The height is held to at least 1,
    // since an allocation shorter than the two rooms together would make it negative.
    Gtk::Allocation box(allocation.get_x() + left, allocation.get_y() + room.top, inner,
                        std::max(1, allocation.get_height() - room.top - room.bottom));
    // The column is what it shows; the rest of the width is the page's.
    Gtk::Box::on_size_allocate(box);
  }

 private:
  // Clamps the width between the minimum and the natural width. With a minimum of 300, 1000 gives
  // 440, 400 stays 400, and 200 gives 300.
  int innerWidth(int width) const {
    int minimum = 0;
    int natural = 0;
    get_preferred_width_vfunc(minimum, natural);
    return std::max(minimum, std::min(width, natural));
  }

  RoomFor room_;
};

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks ends here as an empty string; the subtraction below needs a first
  // and a last character that exist.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  // For two blanks, "ab" and one blank, first is 2 and last is 3, which gives a length of 2.
  return text.substr(first, last - first + 1);
}

// Changes the bytes a to z and nothing else, whatever the locale, so the bytes of a multi-byte
// UTF-8 character pass through untouched.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The numbers are the ones used throughout the page: the index of the skill chip, the value sent
// to the server and the value stored under kAiSkillKey.
int skillOf(AiDifficulty difficulty) {
  switch (difficulty) {
    case AiDifficulty::easy:
      return 0;
    case AiDifficulty::normal:
      return 1;
    case AiDifficulty::hard:
      return 2;
    case AiDifficulty::master:
      return 3;
  }
  // Reached by a value outside the four enumerators, which counts as normal.
  return 1;
}

// Plain text only: names and codes come from the server.
Gtk::Label& plainLabel(const std::string& text, const std::string& cssClass = {}) {
  // A managed widget belongs to the container it is packed into, so the reference returned is good
  // as long as that container keeps it.
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_use_markup(false);
  label->set_text(text);
  label->set_line_wrap(true);
  if (!cssClass.empty()) label->get_style_context()->add_class(cssClass);
  return *label;
}

Gtk::Button& textButton(const std::string& name, const std::string& label,
                        std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("lobby-text-button");
  // The action is moved into the signal's slot and lives as long as the button, so whatever it
  // captures must live that long too.
  button->signal_clicked().connect(
      [action = std::move(action)] { guardCallback("lobby button", action); });
  return *button;
}

// For menu buttons whose action must return a task although its work is done, or spawned
// elsewhere, by the time it returns.
Task<void> nothingMore() { co_return; }

}  // namespace

// A stored skill counts only as one of the four levels; anything else keeps the default.
std::optional<int> parseStoredAiSkill(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "2" gives 2, while "2x" stops short of the end and is
  // refused. A leading blank and an empty text are refused as well, since from_chars skips
  // nothing.
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  if (value < 0 || value > 3) return std::nullopt;
  return value;
}

// The client takes its socket factory from options_, as the parameter has been moved from by then,
// so options_ has to be declared before client_. The skill starts from the settings' difficulty
// and holds until loadAiSkill finds a stored one.
MultiplayerScreen::MultiplayerScreen(SettingsStore& settings, Scheduler& scheduler,
                                     CardArtStore& art, MultiplayerScreenOptions options)
    : settings_(settings),
      scheduler_(scheduler),
      art_(art),
      options_(std::move(options)),
      client_(std::make_unique<GameClient>(scheduler, options_.socketFactory)),
      aiSkill_(skillOf(settings.aiDifficulty())),
      classicLandscape_(settings.classicLandscape()) {
  set_name("page/multiplayer");
  get_style_context()->add_class("screen");

  // initState.
  scoreLogToken_ = currentScoreLogSource().set([this] { return scoreLogSource(); });
  // The subscription has to be kept in a field: dropping the returned object would cancel the
  // listener at once.
  subscription_ = client_->messages().listen([this](const ServerMessage& m) {
    guardCallback("multiplayer message", [&] { onServerMessage(m); });
  });
  statusListener_ = client_->status().addListener([this] { onConnStatusChanged(); });
  settingsListener_ = settings_.addListener([this] { onSettingsChanged(); });
  // The join button's log-in icon is one of the game's own.
  if (uiBinding()) addShippedIcons(uiBinding()->assetsDirectory());
  // Both builders must run before the first rebuild, which uses the chips, the cancel button and
  // the room's boxes through pointers and fields set up there.
  buildForm();
  buildRoom();
  // The first set-up: the default name until a stored one arrives.
  if (!nameInitialised_) {
    nameInitialised_ = true;
    // Setting the text fires the field's changed signal; the flag keeps that from counting as
    // typing, which would make loadDisplayName discard the stored name.
    settingText_ = true;
    if (nameField_.get_text().empty()) nameField_.set_text(AppStrings::current().mpDefaultName());
    settingText_ = false;
  }

  // Form and room view both stay in the column for the page's whole life; rebuild shows one and
  // hides the other.
  lobbyColumn_.pack_start(form_, Gtk::PACK_SHRINK);
  lobbyColumn_.pack_start(room_, Gtk::PACK_SHRINK);
  auto* panel = Gtk::make_managed<Panel>(lobbyColumn_, 20);
  // The column keeps clear of the back arrow, going below it when it would reach under it, and
  // keeps the message bar's room at its end, so that it scrolls clear of the bar.
  auto* column = Gtk::make_managed<LobbyColumn>([this](int left) {
    // These margins serve until backSlot_ is set further down, as the column may be measured
    // before the arrow exists.
    LobbyColumn::Room room{24, 24};
    if (!backSlot_) return room;
    int minimum = 0;
    int natural = 0;
    backSlot_->get_preferred_width(minimum, natural);
    // The arrow's far edge plus the gap is the limit. With a margin of 10 and a width of 50 it is
    // 68: a column starting at 60 goes below the arrow, one starting at 280 keeps the top margin
    // of 24.
    if (left < backSlot_->get_margin_start() + natural + kLobbyGap) {
      backSlot_->get_preferred_height(minimum, natural);
      room.top = backSlot_->get_margin_top() + natural + kLobbyGap;
    }
    message_.get_preferred_height(minimum, natural);
    room.bottom = message_.get_margin_bottom() + natural + kLobbyGap;
    return room;
  });
  column->set_name("lobby-column");
  column->set_valign(Gtk::ALIGN_START);
  column->pack_start(*panel, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without sideways scrolling the page cannot be narrower than the column's minimum width, so the
  // content wraps instead of being cut off.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  auto* lobby = Gtk::make_managed<Gtk::Overlay>();
  lobby->set_name("lobby");
  auto* background = Gtk::make_managed<ScreenBackground>(*scroller);
  lobby->add(*background);
  // What the arrow does is decided at the click: in a room it goes back to the form and the page
  // stays, otherwise it closes the page.
  auto* back = Gtk::make_managed<RoundIconButton>("go-previous-symbolic", kAppTheme.gold,
                                                  AppStrings::current().mpLeaveRoom(), [this] {
                                                    if (inRoom_) {
                                                      leaveRoom();
                                                    } else {
                                                      closeScreen();
                                                    }
                                                  });
  back->set_name("lobby-back");
  Gtk::Widget& backSlot = withFocusRingRoom(*back);
  backSlot.set_halign(Gtk::ALIGN_START);
  backSlot.set_valign(Gtk::ALIGN_START);
  backSlot.set_margin_start(12 - kFocusRingRoom);
  backSlot.set_margin_top(12 - kFocusRingRoom);
  lobby->add_overlay(backSlot);
  // Set once the slot has its margins, which the column's callable reads along with its size.
  backSlot_ = &backSlot;
  // The name "lobby" is how rebuild and dropTable bring this child back to the front.
  content_.add(*lobby, "lobby");
  add(content_);

  message_.set_name("message-bar");
  message_.get_style_context()->add_class("message-bar");
  message_.set_use_markup(false);
  message_.set_halign(Gtk::ALIGN_CENTER);
  message_.set_valign(Gtk::ALIGN_END);
  message_.set_margin_bottom(24);
  // Keeps show_all below from showing an empty bar; showMessage shows it by hand.
  message_.set_no_show_all(true);
  add_overlay(message_);
  addThemeCss(
      ".message-bar { background-color: rgba(20, 8, 10, 0.92); color: #f3e6c8; padding: 10px "
      "18px; border-radius: 8px; } .lobby-caption { color: alpha(#f3e6c8, 0.6); font-size: "
      "small; } .room-code { font-size: 32px; font-weight: 900; } .seat-own { border: 2px solid "
      "alpha(#d4a93c, 0.55); border-radius: 8px; padding: 6px; } .seat-other { border: 1px "
      "solid #5a1e2a; border-radius: 8px; padding: 6px; } .lobby-text-button, .lobby-text-button "
      "label { color: #f3e6c8; } .lobby-title { font-size: 22px; font-weight: bold; color: "
      "#e0b15c; } .room-code-box { outline-offset: -2px; -gtk-outline-radius: 10px; } "
      ".skill-chip:checked { background-image: none; background-color: #e0b15c; "
      "color: #2a1016; } "
      // The ring outside the chip, on the panel: inside it a line would vanish on the gold.
      "button.toggle.skill-chip, button.toggle.skill-chip:checked { outline-color: @cream; "
      "outline-offset: 3px; } .skill-chips { padding: 2px; }");
  // Must come before rebuild: show_all makes the form and the room view visible together, and
  // rebuild then hides what does not apply.
  show_all();
  rebuild();
  // Loads that may finish at once: the widgets are there by now.
  tasks_.spawn(loadDisplayName());
  tasks_.spawn(loadAiSkill());
}

// The order matters. The flag falls first, so that coroutines still waiting find the page gone;
// the listeners are taken off while the client exists; and the driver and the table's screen,
// which were handed the client or its status, go before the client does.
MultiplayerScreen::~MultiplayerScreen() {
  *alive_ = false;
  if (scoreLogToken_) currentScoreLogSource().clear(*scoreLogToken_);
  setOnlineMatchActive(false);
  if (statusListener_) client_->status().removeListener(*statusListener_);
  if (settingsListener_) settings_.removeListener(*settingsListener_);
  subscription_.cancel();
  messageTimer_.cancel();
  // Closing the page from a room or a running match sends nothing by itself, so the server is told
  // here, while the client is still owned by the page.
  if (inRoom_) client_->send(LeaveRoomMessage());
  // Stops the loads and any connection attempt still waiting, whose code uses this page.
  tasks_.cancelAll();
  // The driver was given the table's network game, so it goes before the table.
  driver_.reset();
  tableScreen_.reset();
  table_.reset();
  // The socket closes in the background; the client goes once it has.
  spawn([](std::unique_ptr<GameClient> client) -> Task<void> {
    // The client is a parameter, not a capture, so the coroutine's own frame keeps it until
    // dispose has finished; the lambda itself is gone as soon as it has been called.
    co_await client->dispose();
  }(std::move(client_)));
}

Task<void> MultiplayerScreen::loadDisplayName() {
  // Taken before the first wait, because alive_ is a member and cannot be read once the page is
  // gone.
  const std::weak_ptr<bool> alive = alive_;
  KeyValueStore& store = settings_.keyValueStore();
  co_await store.ready();
  // Two cases end the load: the flag no longer exists because the page is destroyed, or it still
  // exists but the destructor has set it to false.
  if (alive.expired() || !*alive.lock()) co_return;
  const auto stored = store.getString(kDisplayNameKey);
  if (!stored) co_return;
  const std::string name = trimmed(*stored);
  // If the store becomes ready after the player has begun typing, the typed text wins. A stored
  // name of nothing but blanks leaves the default in place.
  if (name.empty() || nameEdited_) co_return;
  nameInitialised_ = true;
  settingText_ = true;
  nameField_.set_text(name);
  settingText_ = false;
  // Still untouched: typing replaces the stored name as it would have the default.
  if (nameField_.is_focus()) nameField_.select_region(0, -1);
}

// A valid stored level replaces the one taken from the settings in the constructor; a missing or
// malformed one changes nothing.
Task<void> MultiplayerScreen::loadAiSkill() {
  const std::weak_ptr<bool> alive = alive_;
  KeyValueStore& store = settings_.keyValueStore();
  co_await store.ready();
  if (alive.expired() || !*alive.lock()) co_return;
  const auto stored = store.getString(kAiSkillKey);
  if (!stored) co_return;
  if (const auto skill = parseStoredAiSkill(*stored)) {
    aiSkill_ = *skill;
    rebuild();
  }
}

// Settings report any change through one listener, so the last layout value is kept to tell
// whether a redraw is due. The rules need no handling here, as they are read when a message is
// built.
void MultiplayerScreen::onSettingsChanged() {
  if (settings_.classicLandscape() == classicLandscape_) return;
  classicLandscape_ = settings_.classicLandscape();
  rebuild();
}

// The lobby's widgets.

void MultiplayerScreen::buildForm() {
  // The form's captions are set once, here; rebuild does not rewrite them.
  const AppStrings texts = AppStrings::current();
  const UiTextTable& ui = uiTextsForLocale(currentAppLocale(settings_.language()));
  form_.set_name("lobby-form");
  auto& title = plainLabel(ui[UiTextEntry::lobbyHeader]);
  title.set_name("lobby-title");
  title.get_style_context()->add_class("lobby-title");
  form_.pack_start(title, Gtk::PACK_SHRINK);

  auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  nameRow->pack_start(
      *Gtk::make_managed<Gtk::Image>("avatar-default-symbolic", Gtk::ICON_SIZE_BUTTON),
      Gtk::PACK_SHRINK);
  auto* nameColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  nameColumn->pack_start(plainLabel(texts.mpDisplayName(), "lobby-caption"), Gtk::PACK_SHRINK);
  nameField_.set_name("name-field");
  nameField_.set_max_length(40);
  // The signal fires for text set by the program as well as for typing, and settingText_ tells the
  // two apart.
  nameField_.signal_changed().connect([this] {
    if (!settingText_) nameEdited_ = true;
  });
  // The lobby opens ready for typing a name (the field selects its text as it takes the focus),
  // and Return sends it off as a new room.
  startWithFocus(nameField_);
  nameField_.signal_activate().connect([this] {
    // The field stays visible while connecting, so without this test a second Return would start a
    // second connection attempt.
    if (!busy_ && !inRoom_) guardCallback("name field", [this] { createRoom(); });
  });
  nameColumn->pack_start(nameField_, Gtk::PACK_SHRINK);
  nameRow->pack_start(*nameColumn);
  form_.pack_start(*nameRow, Gtk::PACK_SHRINK);

  form_.pack_start(plainLabel(texts.mpAiLevel(), "lobby-caption"), Gtk::PACK_SHRINK);
  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  // The toggle buttons hold the choice; the flow box's own selection would be a second one beside
  // it.
  chips->set_selection_mode(Gtk::SELECTION_NONE);
  chips->set_max_children_per_line(4);
  // Room between the chips for the ring each draws outside itself: with what the cells keep
  // clear round them (3 each), and a padding inside the flow box, whose window cuts what it
  // draws beyond itself.
  chips->set_column_spacing(2 * kFocusRingRoom - 6);
  chips->set_row_spacing(2 * kFocusRingRoom - 6);
  chips->get_style_context()->add_class("skill-chips");
  // The order is that of the skill numbers 0 to 3, as the loop's index becomes the skill.
  const std::array<std::string, 4> chipLabels{
      texts.settingsDifficultyEasy(), texts.settingsDifficultyNormal(),
      texts.settingsDifficultyHard(), texts.settingsDifficultyMaster()};
  for (int i = 0; i < 4; ++i) {
    auto* chip = Gtk::make_managed<Gtk::ToggleButton>(chipLabels[static_cast<size_t>(i)]);
    chip->set_name("skill-" + std::to_string(i));
    chip->get_style_context()->add_class("skill-chip");
    // Clicking the chip that is already on switches it off first; chooseSkill then stores the same
    // number and rebuild switches it on again, so one chip stays chosen.
    chip->signal_toggled().connect([this, i] {
      if (!updatingChips_) guardCallback("skill chip", [&] { chooseSkill(i); });
    });
    chip->signal_size_allocate().connect(
        [chip](Gtk::Allocation& allocation) { allowFocusRing(*chip, allocation); });
    skillChips_[static_cast<size_t>(i)] = chip;
    chips->add(*chip);
    // The chip is the Tab stop, not the flow box's cell around it.
    chip->get_parent()->set_can_focus(false);
  }
  form_.pack_start(*chips, Gtk::PACK_SHRINK);

  busyRow_.set_name("busy-row");
  busyRow_.pack_start(busySpinner_, Gtk::PACK_SHRINK);
  busyRow_.pack_start(plainLabel(texts.mpConnecting()), Gtk::PACK_SHRINK);
  // Kept in a field because keepFocus moves the focus to it when connecting starts.
  cancel_ = &textButton("cancel-connect", texts.mpCancel(), [this] { cancelConnect(); });
  // A held key repeats on the control that has the focus, and GTK clicks a button on a repeated
  // Return: the key that started connecting and moved the focus here must not cancel it.
  cancel_->signal_key_press_event().connect(
      [this](GdkEventKey* event) { return heldKey_ && event->hardware_keycode == *heldKey_; },
      false);
  // Letting the key go ends the hold, so that the next press of the same key does cancel.
  // Returning false leaves the release to the button's own handling.
  cancel_->signal_key_release_event().connect(
      [this](GdkEventKey* event) {
        if (heldKey_ && event->hardware_keycode == *heldKey_) heldKey_.reset();
        return false;
      },
      false);
  // Once the focus is elsewhere the release no longer comes here, and a key still marked as held
  // would be swallowed when the focus returns.
  cancel_->signal_focus_out_event().connect([this](GdkEventFocus*) {
    heldKey_.reset();
    return false;
  });
  busyRow_.pack_end(*cancel_, Gtk::PACK_SHRINK);
  // The constructor's show_all must not show the row while nothing is connecting. It skips the
  // children too, which is why rebuild shows them one by one.
  busyRow_.set_no_show_all(true);
  form_.pack_start(busyRow_, Gtk::PACK_SHRINK);

  actions_.set_name("lobby-actions");
  actions_.pack_start(plainLabel(ui[UiTextEntry::lobbyCreateRoomCaption], "lobby-caption"),
                      Gtk::PACK_SHRINK);
  // The button wants a task, but connecting runs in tasks_, so the press is over at once and busy_
  // shows the progress.
  auto* create = Gtk::make_managed<MenuListButton>(ui[UiTextEntry::lobbyCreateRoom], [this] {
    createRoom();
    return nothingMore();
  });
  create->set_name("create-room");
  actions_.pack_start(*create, Gtk::PACK_SHRINK);
  actions_.pack_start(plainLabel(ui[UiTextEntry::lobbyQuickMatchCaption], "lobby-caption"),
                      Gtk::PACK_SHRINK);
  auto* quick = Gtk::make_managed<MenuListButton>(ui[UiTextEntry::lobbyQuickMatch], [this] {
    quickMatch();
    return nothingMore();
  });
  quick->set_name("quick-match");
  actions_.pack_start(*quick, Gtk::PACK_SHRINK);
  actions_.pack_start(*Gtk::make_managed<RowDivider>(), Gtk::PACK_SHRINK);
  actions_.pack_start(plainLabel(ui[UiTextEntry::lobbyJoinCaption], "lobby-caption"),
                      Gtk::PACK_SHRINK);
  auto* joinRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  codeField_.set_name("code-field");
  codeField_.set_placeholder_text(ui[UiTextEntry::lobbyRoomCode]);
  codeField_.set_icon_from_icon_name("dialog-password-symbolic");
  // Return presses Join, as it presses Create Room in the name field.
  codeField_.signal_activate().connect([this] {
    if (!busy_ && !inRoom_) guardCallback("code field", [this] { joinByCode(); });
  });
  joinRow->pack_start(codeField_);
  auto& join = textButton("join-room", ui[UiTextEntry::lobbyJoin], [this] { joinByCode(); });
  join.set_image_from_icon_name(kJoinIcon);
  join.set_always_show_image(true);
  joinRow->pack_start(join, Gtk::PACK_SHRINK);
  actions_.pack_start(*joinRow, Gtk::PACK_SHRINK);
  actions_.pack_start(plainLabel(ui[UiTextEntry::lobbyFootnote], "lobby-caption"),
                      Gtk::PACK_SHRINK);
  form_.pack_start(actions_, Gtk::PACK_SHRINK);
}

void MultiplayerScreen::buildRoom() {
  const AppStrings texts = AppStrings::current();
  room_.set_name("room-view");
  room_.pack_start(plainLabel(texts.mpShareCode(), "lobby-caption"), Gtk::PACK_SHRINK);
  auto* codeBox = Gtk::make_managed<Gtk::EventBox>();
  codeBox->set_name("room-code-box");
  codeBox->get_style_context()->add_class("room-code-box");
  // A control like the others: a Tab stop with its ring, Return or Space copies. Copying gives
  // nothing up, so the room view opens on it.
  pressableByKeys(*codeBox, "copy room code", [this] { copyRoomCode(); });
  // An event box has no text of its own for assistive tools to read out, so it takes the
  // caption's.
  codeBox->get_accessible()->set_name(texts.mpShareCode());
  startWithFocus(*codeBox);
  auto* codeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  roomCodeLabel_.set_name("room-code");
  roomCodeLabel_.set_use_markup(false);
  roomCodeLabel_.get_style_context()->add_class("room-code");
  codeRow->pack_start(roomCodeLabel_, Gtk::PACK_SHRINK);
  codeRow->pack_start(
      *Gtk::make_managed<Gtk::Image>("edit-copy-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR),
      Gtk::PACK_SHRINK);
  codeRow->set_halign(Gtk::ALIGN_CENTER);
  codeBox->add(*codeRow);
  // A widget receives the input events its mask names; presses, releases and keys all have to be
  // asked for here.
  codeBox->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  // Taking the press makes the release come here too.
  codeBox->signal_button_press_event().connect([](GdkEventButton*) { return true; });
  codeBox->signal_button_release_event().connect([this](GdkEventButton*) {
    guardCallback("copy room code", [this] { copyRoomCode(); });
    return true;
  });
  room_.pack_start(*codeBox, Gtk::PACK_SHRINK);
  seatRows_.set_name("seat-rows");
  room_.pack_start(seatRows_, Gtk::PACK_SHRINK);

  // Pressing it sends the request and changes nothing on the page; the table appears when the
  // server's GameStartedMessage arrives.
  auto* start = Gtk::make_managed<MenuListButton>(texts.mpStartGame(), [this] {
    client_->send(StartGameMessage());
    return nothingMore();
  });
  start->set_name("start-game");
  // This box and the waiting label below it exclude each other: rebuild shows the box to the host
  // and the label to the others.
  hostBox_.pack_start(*start, Gtk::PACK_SHRINK);
  hostBox_.pack_start(plainLabel(texts.mpStartGameHint(), "lobby-caption"), Gtk::PACK_SHRINK);
  room_.pack_start(hostBox_, Gtk::PACK_SHRINK);
  waitingHost_.set_text(texts.mpWaitingHost());
  room_.pack_start(waitingHost_, Gtk::PACK_SHRINK);
  room_.pack_start(textButton("leave-room", texts.mpLeaveRoom(), [this] { leaveRoom(); }),
                   Gtk::PACK_SHRINK);
}

// Redraws the page from its fields and may be called at any time after the builders have run, so
// callers change the fields first and then call it. While a table is up, it refreshes that and
// leaves the lobby's widgets alone.
void MultiplayerScreen::rebuild() {
  if (tableScreen_) {
    tableScreen_->refresh();
    if (content_.get_visible_child() != tableScreen_.get())
      content_.set_visible_child(*tableScreen_);
    return;
  }
  // A control that hides below takes the window's focus with it.
  Gtk::Widget* focus = holdsFocus(*this) ? windowFocus(*this) : nullptr;
  content_.set_visible_child("lobby");
  form_.set_visible(!inRoom_);
  room_.set_visible(inRoom_);

  // Without the flag set_active would fire the toggled signal, and so chooseSkill, a write to the
  // store and another rebuild inside this one.
  updatingChips_ = true;
  for (int i = 0; i < 4; ++i) skillChips_[static_cast<size_t>(i)]->set_active(i == aiSkill_);
  updatingChips_ = false;
  busyRow_.set_visible(busy_);
  for (Gtk::Widget* child : busyRow_.get_children()) child->show();
  if (busy_) {
    busySpinner_.start();
  } else {
    busySpinner_.stop();
  }
  // The buttons and the code field go while connecting, which rules out a second attempt; the name
  // and the chips stay in reach.
  actions_.set_visible(!busy_);

  roomCodeLabel_.set_text(roomCode_);
  // One row per seat, in the server's order; rows are kept and rewritten.
  const AppStrings texts = AppStrings::current();
  // Rows are added but not removed. If three seats shrink to two, the third row is hidden by the
  // loop below and is ready when a third seat comes back.
  while (seatRowWidgets_.size() < seats_.size()) {
    const std::string index = std::to_string(seatRowWidgets_.size());
    SeatRow r{Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8),
              Gtk::make_managed<Gtk::Label>(), Gtk::make_managed<Gtk::Label>(),
              Gtk::make_managed<Gtk::Image>("computer-symbolic", Gtk::ICON_SIZE_BUTTON),
              Gtk::make_managed<Gtk::Image>("starred-symbolic", Gtk::ICON_SIZE_BUTTON)};
    r.row->set_name("seat-row-" + index);
    r.name->set_name("seat-name-" + index);
    r.name->set_use_markup(false);
    r.robot->set_name("seat-robot-" + index);
    r.star->set_name("seat-host-" + index);
    r.row->pack_start(*r.badge, Gtk::PACK_SHRINK);
    r.row->pack_start(*r.name, Gtk::PACK_SHRINK);
    // Packed from the end, so the first one stands outermost: the host's star at the edge, the
    // robot inside it.
    r.row->pack_end(*r.star, Gtk::PACK_SHRINK);
    r.row->pack_end(*r.robot, Gtk::PACK_SHRINK);
    seatRows_.pack_start(*r.row, Gtk::PACK_SHRINK);
    seatRowWidgets_.push_back(r);
  }
  for (size_t i = 0; i < seatRowWidgets_.size(); ++i) {
    const SeatRow& r = seatRowWidgets_[i];
    if (i >= seats_.size()) {
      r.row->hide();
      continue;
    }
    const RoomSeat& seat = seats_[i];
    // Seats count from 0 and badges from 1, so seat 0 shows as 1.
    r.badge->set_text(std::to_string(seat.seat + 1));
    const bool own = seat.seat == mySeat_;
    // A computer's seat gets a name in the player's language in place of whatever name the server
    // sent for it.
    std::string text = seat.isAi ? texts.mpComputerName(static_cast<int>(seat.seat)) : seat.name;
    if (own) text += texts.mpYouSuffix();
    r.name->set_text(text);
    r.robot->set_visible(seat.isAi);
    r.star->set_visible(seat.seat == hostSeat_);
    auto style = r.row->get_style_context();
    // A reused row may have had the other style before, if the player's seat has changed, so the
    // opposite class is taken off first.
    style->remove_class(own ? "seat-other" : "seat-own");
    style->add_class(own ? "seat-own" : "seat-other");
    r.row->show();
    r.badge->show();
    r.name->show();
  }
  hostBox_.set_visible(inRoom_ && mySeat_ == hostSeat_);
  for (Gtk::Widget* child : hostBox_.get_children()) child->show();
  waitingHost_.set_visible(inRoom_ && mySeat_ != hostSeat_);
  // Acts when the page held the focus at the start and has lost it through the hiding above; focus
  // that lies outside the page is not pulled in.
  if (focus && !holdsFocus(*this)) keepFocus(focus);
  // Comes after keepFocus, which needs the remembered control one last time when connecting ends.
  if (!busy_) formFocus_ = nullptr;
}

// Finds a new place for the focus after its control was hidden: the room's first control, the
// cancel button while connecting, or the control that started the connection once that is over.
void MultiplayerScreen::keepFocus(Gtk::Widget* left) {
  if (inRoom_) {
    (void)focusFirstControl(room_);
    return;
  }
  if (busy_) {
    formFocus_ = left;
    heldKey_.reset();
    // GTK returns a copy of the current event, or null, and the copy has to be freed. After a
    // mouse click heldKey_ stays empty, and the cancel button answers to keys straight away.
    if (GdkEvent* event = gtk_get_current_event()) {
      if (event->type == GDK_KEY_PRESS) heldKey_ = event->key.hardware_keycode;
      gdk_event_free(event);
    }
    cancel_->grab_focus();
    return;
  }
  // Back from connecting: to the control that started it, else where the lobby opens.
  if (formFocus_ && formFocus_->get_is_drawable()) {
    formFocus_->grab_focus();
  } else {
    (void)focusFirstControl(form_);
  }
}

// Lobby actions.

std::string MultiplayerScreen::playerName() const {
  // A blank field gives the default name, so the server is not sent a name of nothing but blanks
  // typed by the player.
  const std::string name = trimmed(nameField_.get_text());
  return name.empty() ? AppStrings::current().mpDefaultName() : name;
}

// A blank field is not stored, so a name saved earlier survives and returns the next time the page
// opens.
void MultiplayerScreen::saveDisplayName() {
  const std::string name = trimmed(nameField_.get_text());
  if (!name.empty()) (void)settings_.keyValueStore().setString(kDisplayNameKey, name);
}

// The skill is stored as a plain digit, the form parseStoredAiSkill accepts.
void MultiplayerScreen::chooseSkill(int skill) {
  aiSkill_ = skill;
  rebuild();
  (void)settings_.keyValueStore().setString(kAiSkillKey, std::to_string(skill));
}

// The message is built after the connection is up, so it carries the name, skill and rules as they
// are then, including changes made during the wait.
void MultiplayerScreen::createRoom() {
  tasks_.spawn(connectAndSend([this] {
    return std::make_unique<CreateRoomMessage>(playerName(), aiSkill_, settings_.rules());
  }));
}

void MultiplayerScreen::quickMatch() {
  tasks_.spawn(connectAndSend([this] {
    return std::make_unique<QuickMatchMessage>(playerName(), aiSkill_, settings_.rules());
  }));
}

void MultiplayerScreen::joinByCode() {
  // Blanks and case are evened out before the test for an empty code: "ab12" with blanks around it
  // becomes "AB12".
  const std::string code = upperAscii(trimmed(codeField_.get_text()));
  if (code.empty()) {
    showMessage(AppStrings::current().mpEnterCode());
    return;
  }
  // The code is captured by value and stays as it was at the press, while the name is read after
  // connecting.
  tasks_.spawn(connectAndSend(
      [this, code] { return std::make_unique<JoinRoomMessage>(code, playerName()); }));
}

// Shared by the three ways into a room. After a successful send busy_ stays true on purpose: it
// falls when the room's state arrives, the game starts, the server refuses or the connection
// drops.
Task<void> MultiplayerScreen::connectAndSend(
    std::function<std::unique_ptr<ClientMessage>()> build) {
  saveDisplayName();
  busy_ = true;
  rebuild();
  const std::weak_ptr<bool> alive = alive_;
  // A copy in the coroutine's frame, so the address does not depend on the page during the wait.
  const std::string endpoint = options_.endpoint;
  co_await client_->connect(endpoint);
  if (alive.expired() || !*alive.lock()) co_return;
  // Success is read from the status after the wait, as connect's own result is not used.
  if (client_->status().value() != ConnStatus::disconnected) {
    const std::unique_ptr<ClientMessage> message = build();
    client_->send(*message);
    co_return;
  }
  busy_ = false;
  rebuild();
  showMessage(AppStrings::current().mpErrUnreachable());
}

// Gives up the attempt but keeps what the player has entered; rebuild then moves the focus back to
// the control that started it.
void MultiplayerScreen::cancelConnect() {
  client_->close();
  busy_ = false;
  inRoom_ = false;
  rebuild();
}

void MultiplayerScreen::leaveRoom() {
  // Has to be sent before resetLobby closes the connection.
  if (inRoom_) client_->send(LeaveRoomMessage());
  resetLobby();
}

// The common way back to the form, both for leaving and for errors that end the room. It keeps the
// page open, so the player can connect again from it.
void MultiplayerScreen::resetLobby() {
  client_->close();
  busy_ = false;
  inRoom_ = false;
  roomCode_.clear();
  seats_.clear();
  // Must come before rebuild, which would otherwise see tableScreen_ and keep the table in front.
  dropTable();
  rebuild();
  setOnlineMatchActive(false);
}

void MultiplayerScreen::dropTable() {
  // First, so that no further message reaches a table that is being taken down.
  driver_.reset();
  if (tableScreen_) {
    // Another child is brought to the front before the table is removed from the stack.
    content_.set_visible_child("lobby");
    content_.remove(*tableScreen_);
    // The table may be in the middle of one of its own callbacks: it goes on the next turn.
    auto leaving = std::make_shared<std::unique_ptr<NetworkTableScreen>>(std::move(tableScreen_));
    // Empties table_ at once, so the page counts as having no table from here on, while the
    // captured copy keeps the game alive until its screen is gone.
    auto game = std::move(table_);
    Glib::signal_idle().connect_once([leaving, game] { leaving->reset(); });
  }
  // Also covers a table whose screen was never set, which the block above skips.
  table_.reset();
}

void MultiplayerScreen::copyRoomCode() {
  if (!roomCode_.empty()) Gtk::Clipboard::get()->set_text(roomCode_);
  showMessage(AppStrings::current().mpCodeCopied());
}

void MultiplayerScreen::showMessage(const std::string& text) {
  // The earlier timer would hide the new text too soon: with messages at 0 and 3 seconds, the
  // second would vanish at 4 seconds, after one second instead of four.
  messageTimer_.cancel();
  message_.hide();
  message_.set_text(text);
  message_.show();
  messageTimer_ = scheduler_.after(kMessageShown, [this] { message_.hide(); });
}

// Returns true when the page closes at once, and false when it stays: in the lobby after leaving a
// room, or at the table while the question is open.
bool MultiplayerScreen::systemBack() {
  // One key must not abandon a running match: it asks as the table's own leave does.
  if (table_) {
    // Read before confirmLeaveGame, which closes the page when the match is over and may take the
    // table with it.
    const bool over = static_cast<bool>(table_->network().matchResult());
    confirmLeaveGame();
    return over;
  }
  if (inRoom_) {
    leaveRoom();
    return false;
  }
  closeScreen();
  return true;
}

void MultiplayerScreen::closeScreen() {
  if (Navigator* navigator = Navigator::of(*this)) navigator->removePageOf(*this);
}

// Server messages.

void MultiplayerScreen::onServerMessage(const ServerMessage& message) {
  // A room state replaces all that is known of the room, so seats that have gone need no separate
  // message. It also ends the wait begun by connectAndSend.
  if (const auto* room = std::get_if<RoomStateMessage>(&message)) {
    inRoom_ = true;
    busy_ = false;
    roomCode_ = room->code;
    mySeat_ = static_cast<int>(room->yourSeat);
    hostSeat_ = static_cast<int>(room->hostSeat);
    seats_ = room->seats;
    rebuild();
  } else if (const auto* token = std::get_if<SessionTokenMessage>(&message)) {
    mySeat_ = static_cast<int>(token->seat);
  } else if (const auto* started = std::get_if<GameStartedMessage>(&message)) {
    // A repeated start, with a table already up, does not build a second one; the message still
    // goes on to the driver below.
    if (!table_) startNetworkMatch(started->rules);
  } else if (const auto* event = std::get_if<GameEventMessage>(&message)) {
    if (event->event.as<MatchFinishedEvent>()) {
      // From now on handleServerError ignores errors, so the finished table stays up even if the
      // server then reports the room as gone.
      matchFinished_ = true;
      client_->forgetSession();
      setOnlineMatchActive(false);
      rebuild();
    }
  } else if (const auto* error = std::get_if<ServerErrorMessage>(&message)) {
    handleServerError(error->code, error->message);
  }
  // Comes after the branches on purpose: a driver made by a start message gets that same message,
  // and after an error that reset the lobby there is no driver left to call.
  if (driver_) driver_->enqueue(message);
}

// Sorts errors by how much they end: a lost room or session resets the lobby, a full room ends the
// wait alone, a refused move shows nothing, and an unknown code is logged and reported in general
// words.
void MultiplayerScreen::handleServerError(const std::string& code, const std::string& message) {
  if (matchFinished_) return;
  const AppStrings texts = AppStrings::current();
  if (code == "room_not_found" || code == "not_in_room") {
    // Noted before resetLobby clears table_; it decides between telling the player that the game
    // ended and that the room was not found.
    const bool hadTable = table_ != nullptr;
    resetLobby();
    showMessage(hadTable ? texts.mpGameEnded() : texts.mpErrRoomNotFound());
  } else if (code == "table_stuck") {
    resetLobby();
    showMessage(texts.mpTableStuck());
  } else if (code == "room_full") {
    busy_ = false;
    rebuild();
    showMessage(texts.mpErrRoomFull());
  } else if (code == "invalid_token") {
    resetLobby();
    showMessage(texts.mpErrRejoin());
  } else if (code == "illegal_move" || code == "not_your_turn") {
    // No message on the page, but onServerMessage still passes the error to the driver.
    return;
  } else {
    debugLog("Multiplayer: " + code + " " + message);
    showMessage(texts.mpErrGeneric());
  }
}

void MultiplayerScreen::onConnStatusChanged() {
  // Covers a connection lost while waiting for a room. In a room or at a table a drop is not
  // reported here; the network table has the status itself.
  if (!table_ && !inRoom_ && busy_ && client_->status().value() == ConnStatus::disconnected) {
    busy_ = false;
    showMessage(AppStrings::current().mpErrDisconnected());
  }
  rebuild();
}

std::string MultiplayerScreen::seatName(int localSeat) const {
  // Local seats count from the player's own, which is 0. With mySeat_ 2, local seat 1 is (2 + 1) %
  // 3 = 0 on the server.
  const int64_t serverSeat = (mySeat_ + localSeat) % 3;
  for (const RoomSeat& seat : seats_) {
    if (seat.seat == serverSeat && !seat.isAi) return seat.name;
  }
  return AppStrings::current().mpComputerName(localSeat);
}

// The order is fixed by what each part needs: the table first, then the driver that works on its
// network game, then the screen that shows it, and rebuild once the screen is in the stack.
void MultiplayerScreen::startNetworkMatch(const Agreements& rules) {
  std::array<std::string, 3> names{seatName(0), seatName(1), seatName(2)};
  GameLog& log = options_.log ? *options_.log : GameLog::instance();
  table_ = TableGame::initOnline(
      settings_, scheduler_, art_,
      [this] {
        // The game may report a change before its screen has been built, or after dropTable has
        // taken it away.
        if (tableScreen_) tableScreen_->refresh();
      },
      names, rules, log);
  // The names are worked out again on each request, so a player replaced by a computer shows up
  // from the next room state without a new table.
  table_->setSeatNamesSource([this]() -> std::optional<std::vector<std::string>> {
    return std::vector<std::string>{seatName(0), seatName(1), seatName(2)};
  });
  driver_ = std::make_unique<NetworkMatchDriver>(
      [](int seat) { return AppStrings::current().mpComputerName(seat); }, *client_,
      table_->network(), mySeat_, rules);
  // A started game ends the wait even if no room state came before it.
  busy_ = false;
  tableScreen_ =
      buildNetworkTable(NetworkTableInputs{.game = table_,
                                           .openGameMenu = [this] { openGameMenu(); },
                                           .confirmLeaveGame = [this] { confirmLeaveGame(); },
                                           .status = &client_->status(),
                                           .matchFinished = [this] { return matchFinished_; },
                                           .settings = &settings_,
                                           .scoreLog = [this] { return scoreLogSource(); },
                                           .assets = uiBinding() ? uiBinding()->assetsDirectory()
                                                                 : std::filesystem::path()},
                        scheduler_);
  // Adding does not bring the table to the front; the rebuild below does, as tableScreen_ is now
  // set.
  content_.add(*tableScreen_, "table");
  tableScreen_->show();
  rebuild();
  setOnlineMatchActive(true);
  if (options_.clearSavedGame) options_.clearSavedGame();
}

// The flag is shared beyond this page, so it is cleared at the match's end, on a reset and in the
// destructor; otherwise it would stay on after the page has gone.
void MultiplayerScreen::setOnlineMatchActive(bool on) { onlineMatchActive().set(on); }

// For the network table.

void MultiplayerScreen::openGameMenu() {
  Navigator* navigator = Navigator::of(*this);
  // Does nothing when the page is not inside a navigator or was given no menu to open.
  if (!navigator || !options_.gameMenu) return;
  // The menu closes with its outcome; online only resume comes back, and the table stays as it is.
  (void)navigator->push(menuRoute<MenuOutcome>(options_.gameMenu));
}

void MultiplayerScreen::confirmLeaveGame() {
  // A decided match has nothing left to lose, so the page closes without a question.
  if (table_ && table_->network().matchResult()) {
    closeScreen();
    return;
  }
  const AppStrings texts = AppStrings::current();
  const std::weak_ptr<bool> alive = alive_;
  // The page and its flag are passed as parameters, since captures would be gone once the lambda
  // is, while the coroutine waits for the answer.
  spawn(
      [](MultiplayerScreen* self, std::weak_ptr<bool> alive,
         Future<bool> answer) -> Task<void> {
        const bool leave = co_await answer;
        // The page may have been closed while the dialog was open, so the flag is tested before
        // self is used.
        if (leave && !alive.expired() && *alive.lock()) self->closeScreen();
      }(this, alive,
                              showConfirmDialog(*this, texts.mpLeaveRoom(), texts.mpLeaveGameBody(),
                                                texts.mpLeaveGameTitle())));
}

// Gives the running match's hands, names and rules at the moment of asking, and nothing while
// there is no table.
std::optional<ScoreLogRecord> MultiplayerScreen::scoreLogSource() const {
  if (!table_) return std::nullopt;
  NetworkTableGame& network = table_->network();
  std::array<std::string, 3> names = network.seatNames();
  return ScoreLogRecord{table_->handHistory(), names, table_->match().setup().rules};
}

}  // namespace vellisar
