#pragma once
#include <array>

namespace vellisar {

// The entries of a UiTextTable by the role of their text; the values are the entry indexes.
enum class UiTextEntry : int {
  menuContinue = 0,
  menuNewGame = 1,
  menuPlayOnline = 2,
  menuSettings = 3,
  menuLeaveOnlineGame = 4,
  menuRulesTooltip = 5,
  menuQuitTooltip = 6,
  settingsAboutRow = 7,
  settingsResetRow = 8,
  settingsAboutSection = 9,
  settingsRecordsSection = 10,
  dialogOk = 11,
  dialogCancel = 12,
  aboutClose = 14,
  leaveOnlineTitle = 15,
  leaveOnlineBody = 16,
  leaveOnlineConfirm = 17,
  resetTitle = 20,
  resetBody = 21,
  resetConfirm = 22,
  endGameTitle = 26,
  endGameBody = 27,
  endGameConfirm = 28,
  settingsSinglePlayerNote = 29,
  onlineRefusalTitle = 30,
  onlineRefusalBody = 31,
  settingsOnlineNote = 32,
  lobbyHeader = 33,
  lobbyQuickMatch = 36,
  lobbyQuickMatchCaption = 37,
  lobbyCreateRoom = 38,
  lobbyCreateRoomCaption = 39,
  lobbyJoin = 40,
  lobbyJoinCaption = 41,
  lobbyRoomCode = 42,
  lobbyFootnote = 43,
};

// Every entry index a table holds, in increasing order.
inline constexpr std::array<int, 36> kUiTextIndexes{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 14, 15, 16, 17, 20, 21, 22, 26, 27, 28, 29,
                                                    30, 31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43};

}  // namespace vellisar
