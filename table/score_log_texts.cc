/*
 * Turns hand records into the words and counts of the score log. Per-seat lists are read through
 * entryAt or with a check against their size, so a short list or a bad seat gives an empty name,
 * no event or no bolt. The functions keep no state: the wording comes from the AppStrings passed
 * in, and the choice between the phrases is made here.
 */
#include "table/score_log_texts.h"

#include "l10n/app_strings.h"

namespace vellisar {

namespace {

template <typename T>
std::optional<T> entryAt(const std::vector<T>& list, int seat) {
  if (seat < 0 || static_cast<size_t>(seat) >= list.size()) return std::nullopt;
  return list[static_cast<size_t>(seat)];
}

int asArgument(int64_t value) { return static_cast<int>(value); }

}  // namespace

std::string scoreLogSeatName(const std::vector<std::string>& seatNames, int seat) {
  return entryAt(seatNames, seat).value_or(std::string());
}

// Seat 0 is addressed as "you", and its name is not read. Giving up is tested before madeContract,
// so a record with both flags set reads "Bob gave up on 120", not "Bob made 120".
std::string scoreLogOutcomeText(const AppStrings& strings, const HandRecord& record,
                                const std::vector<std::string>& seatNames,
                                const SeatGenders& seatGenders) {
  const int contract = asArgument(record.contract);
  if (record.declarerSeat == 0) {
    if (record.distributed) return strings.scoreLogYouGaveUp(contract);
    return record.madeContract ? strings.scoreLogYouMade(contract)
                               : strings.scoreLogYouFailed(contract);
  }
  const std::string name = scoreLogSeatName(seatNames, record.declarerSeat);
  if (isFeminineSeat(seatGenders, record.declarerSeat)) {
    if (record.distributed) return strings.scoreLogGaveUpFeminine(name, contract);
    return record.madeContract ? strings.scoreLogMadeFeminine(name, contract)
                               : strings.scoreLogFailedFeminine(name, contract);
  }
  if (record.distributed) return strings.scoreLogGaveUp(name, contract);
  return record.madeContract ? strings.scoreLogMade(name, contract)
                             : strings.scoreLogFailed(name, contract);
}

std::optional<std::string> scoreLogTag(const AppStrings& strings, const HandRecord& record,
                                       int seat, const Agreements& agreements) {
  const ScoreEvent event = entryAt(record.scoreEvents, seat).value_or(ScoreEvent::none);
  const std::optional<int64_t> score = entryAt(record.scoresAfter, seat);
  // Standing exactly on the threshold comes before the event: at 880 with a trap and attempts 2 of
  // 3, the tag is "barrel 2/3", not "trap". In the deal that mounts the barrel this branch is
  // skipped, and the switch gives plain "barrel" whatever the attempts.
  if (score && *score == agreements.barrelThreshold && event != ScoreEvent::mountedBarrel) {
    const int64_t attempts = entryAt(record.barrelAttemptsAfter, seat).value_or(0);
    if (agreements.barrelAttempts > 0 && attempts > 0) {
      return strings.scoreLogTagBarrel() + " " + std::to_string(attempts) + "/" +
             std::to_string(agreements.barrelAttempts);
    }
    return strings.scoreLogTagBarrel();
  }
  switch (event) {
    case ScoreEvent::mountedBarrel:
      return strings.scoreLogTagBarrel();
    case ScoreEvent::fellOffBarrel:
      return strings.scoreLogTagOffBarrel();
    case ScoreEvent::barrelZeroed:
      return strings.scoreLogTagReset();
    case ScoreEvent::boltPenalty:
      return strings.scoreLogTagPenalty();
    case ScoreEvent::trap:
      return strings.scoreLogTagTrap();
    case ScoreEvent::fourNinesBonus:
      return strings.scoreLogTagFourNines();
    case ScoreEvent::none:
      break;
  }
  return std::nullopt;
}

std::vector<int> scoreLogBoltCounts(const std::vector<HandRecord>& rows) {
  if (rows.empty()) return {};
  // The last row fixes the number of seats. Where an earlier row has a longer tookBolt, the extra
  // entries are ignored; a missing entry counts as no bolt.
  std::vector<int> counts(rows.back().scoresAfter.size(), 0);
  for (const HandRecord& row : rows) {
    for (size_t seat = 0; seat < counts.size(); ++seat) {
      if (seat < row.tookBolt.size() && row.tookBolt[seat]) ++counts[seat];
    }
  }
  return counts;
}

}  // namespace vellisar
