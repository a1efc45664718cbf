#pragma once

namespace vellisar {

// The UI scale (the s of every card measure) and whether the classic landscape layout is in
// force. Every card and panel reads them, so they live once for the run; the view's layout
// choice writes them.
double uiScale();
void setUiScale(double scale);
bool classicLandscapeActive();
void setClassicLandscapeActive(bool active);

// Back to the values before the first layout choice (scale 1, regular layout).
void resetTableScaleForTests();

// The measures an opponent's compact card reserves: 42 s x 63 s in the classic layout (7/15 of
// a full card), else 30 s x 39 s.
inline constexpr double kCompactClassicFactor = 0.4666666666666667;
double opponentCardWidth(double scale, bool classic);
double opponentCardHeight(double scale, bool classic);

}  // namespace vellisar
