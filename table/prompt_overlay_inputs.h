#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine2d/geometry.h"
#include "table/prompt_overlay.h"

namespace vellisar {

class Scheduler;
class TableGame;
class TableView;

// What a prompt panel must never cover: the visible speech bubbles of seats 1 and 2, seat 0's
// bubble, the banner, and the name lines of the seat panels of seats 1 and 2, in that order.
std::vector<Rect> promptBaseObstacles(const TableView& view);
// What it should not cover, in falling importance: seat 0's name line, then the whole boxes of
// the seat panels of seats 1 and 2.
std::vector<std::vector<Rect>> promptObstacleGroups(const TableView& view);

// The overlay's inputs read from a table game: its prompt, layout ticks, anchors, seat names,
// hand, limits and obstacles (none of the table's while it is not loaded). The screen adds
// `onMainMenu` and `onPlayAgain`. The game must outlive the overlay.
PromptOverlayInputs promptOverlayInputs(TableGame& game);

// The overlay of a table game with the real panels over the given timers: what a table screen
// lays over its game view. `onPlayAgain` empty: no play again (a network table).
std::unique_ptr<PromptOverlay> makeTablePromptOverlay(TableGame& game, Scheduler& scheduler,
                                                      std::function<void()> onMainMenu,
                                                      std::function<void()> onPlayAgain);

}  // namespace vellisar
