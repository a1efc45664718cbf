#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "table/seat_names.h"

namespace vellisar::testing {

// The computer seats' nicknames whose texts have a gender of their own, one that has none, and a
// feminine name that a person typed (which the table knows nothing about).
struct GenderSeatCase {
  const char* english;
  bool feminine;
  bool chosenByTheTable;
};

inline const std::vector<GenderSeatCase>& genderSeatCases() {
  static const std::vector<GenderSeatCase> cases = {
      {"Ophelia", true, true},   {"Scheherazade", true, true}, {"Alice", true, true},
      {"Baba Yaga", true, true}, {"Vasilisa", true, true},     {"Sherlock", false, true},
      {"Alice", true, false},
  };
  return cases;
}

// A seed whose first opponent is the nickname with this English form.
inline std::optional<int64_t> seedDrawing(const std::string& english,
                                          const SettingsStore& settings) {
  for (int64_t seed = 0; seed < 20000; ++seed) {
    if (seatNamesForSeed(seed, settings)[1] == english) return seed;
  }
  return std::nullopt;
}

}  // namespace vellisar::testing
