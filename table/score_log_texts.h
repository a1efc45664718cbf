#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/hand_record.h"
#include "l10n/name_gender.h"

namespace vellisar {

class AppStrings;

// The texts of the score log. A record may come from a corrupt saved game or from the server:
// its declarer seat and per-seat lists are checked at every index, never trusted.

// The name at `seat`, or an empty text when the list has no such seat.
std::string scoreLogSeatName(const std::vector<std::string>& seatNames, int seat);

// "You made 100", "Ann failed 120", "Bob gave up on 120": the declarer's result, its verb in
// the form of the declarer's gender.
std::string scoreLogOutcomeText(const AppStrings& strings, const HandRecord& record,
                                const std::vector<std::string>& seatNames,
                                const SeatGenders& seatGenders = {});

// The short note under a seat's score ("barrel 1/3", "trap", ...), or none.
std::optional<std::string> scoreLogTag(const AppStrings& strings, const HandRecord& record,
                                       int seat, const Agreements& agreements);

// The bolts of each seat over the rows, for the seats of the last row's scores; empty without
// rows.
std::vector<int> scoreLogBoltCounts(const std::vector<HandRecord>& rows);

}  // namespace vellisar
