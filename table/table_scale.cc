/*
 * Holds the table's scale and layout flag as plain variables; the setters notify nobody, so a
 * widget sees a change only when it reads again.
 */
#include "table/table_scale.h"

namespace vellisar {

namespace {
double gUiScale = 1.0;
bool gClassicLandscapeActive = false;
}  // namespace

double uiScale() { return gUiScale; }
void setUiScale(double scale) { gUiScale = scale; }
bool classicLandscapeActive() { return gClassicLandscapeActive; }
void setClassicLandscapeActive(bool active) { gClassicLandscapeActive = active; }

void resetTableScaleForTests() {
  gUiScale = 1.0;
  gClassicLandscapeActive = false;
}

// At scale 2 this gives 84 classic and 60 regular.
double opponentCardWidth(double scale, bool classic) {
  return classic ? 90 * kCompactClassicFactor * scale : 30 * scale;
}

double opponentCardHeight(double scale, bool classic) {
  return classic ? 135 * kCompactClassicFactor * scale : 39 * scale;
}

}  // namespace vellisar
