#pragma once
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vellisar {

// The 62 house rules in their stored order: type, name (also the JSON key), classic default, and
// whether copyWith may change the field (five are fixed: only a JSON text can carry other values).
// The struct, the change record, the JSON reader and writer and the field table all expand this
// one list, so a field cannot be missed in any of them.
#define VELLISAR_AGREEMENT_FIELDS(X)                   \
  X(int64_t, minBid, 100, Fixed)                       \
  X(int64_t, bidIncrement, 5, Fixed)                   \
  X(int64_t, maxBidWithoutMarriage, 120, Fixed)        \
  X(int64_t, winningScore, 1000, Free)                 \
  X(bool, mustExceedWinningScore, false, Free)         \
  X(int64_t, barrelThreshold, 880, Free)               \
  X(int64_t, barrelAttempts, 3, Free)                  \
  X(int64_t, barrelPenalty, 120, Free)                 \
  X(int64_t, minOrderOnBarrel, 120, Free)              \
  X(bool, resetToZeroAfterThreeCasks, true, Free)      \
  X(bool, roundDeclarerOwnGame, false, Free)           \
  X(bool, trapsEnabled, true, Free)                    \
  X(int64_t, trapHigh, 555, Free)                      \
  X(int64_t, trapLow, -555, Free)                      \
  X(bool, flatDistribution60, true, Free)              \
  X(bool, subtract120OnThirdDistribution, false, Free) \
  X(bool, onlyThreeDistributionsPerGame, false, Free)  \
  X(int64_t, distributionsPerGame, 0, Fixed)           \
  X(bool, forbidLeadingBorrowedTrump, false, Free)     \
  X(bool, trumpsFromFirstMoveEnabled, false, Free)     \
  X(bool, allowHiddenGame, false, Free)                \
  X(bool, revealWidowToTable, true, Free)              \
  X(bool, hideWidowOnMinimumBid, true, Free)           \
  X(bool, revealDiscardToTable, true, Free)            \
  X(bool, fourAcesLeadBonus, false, Free)              \
  X(bool, claimRemainingTricks, false, Free)           \
  X(bool, goldenRingEnabled, false, Free)              \
  X(int64_t, goldenRingPeriod, 3, Free)                \
  X(bool, goldenRingResetScoresOnArm, false, Free)     \
  X(int64_t, zeroWinsPenalty, 120, Free)               \
  X(int64_t, zeroWinsInARowLimit, 3, Free)             \
  X(int64_t, roundToNearest, 5, Fixed)                 \
  X(bool, reshuffleOnFourNines, true, Free)            \
  X(bool, reshuffleOnTwoNinesInWidow, true, Free)      \
  X(int64_t, minHandPointsBeforeReshuffle, 0, Free)    \
  X(bool, knockOthersOffBarrelOnMount, false, Free)    \
  X(bool, singleSeatOnBarrel, false, Free)             \
  X(bool, oneAttemptOnBarrel, true, Free)              \
  X(bool, forbidJumpBids, false, Free)                 \
  X(bool, openAtMinimumBid, true, Free)                \
  X(bool, allowBiddingWithoutMarriage, false, Free)    \
  X(bool, mustTrumpWhenVoid, true, Free)               \
  X(bool, trapLowEnabled, false, Free)                 \
  X(bool, boltsTotalPenalty, true, Free)               \
  X(bool, boltsInARowPenalty, false, Free)             \
  X(bool, declarerAvoidsBolt, false, Free)             \
  X(bool, distributionCostsNothing, false, Free)       \
  X(bool, allowDistributeOnBarrel, false, Free)        \
  X(bool, allowDistributeInGolden, false, Free)        \
  X(bool, allowRaiseInGolden, false, Free)             \
  X(bool, doubleMarriageInGolden, true, Free)          \
  X(bool, doubleBoltsInGolden, false, Free)            \
  X(bool, hideWidowInHiddenGame, false, Free)          \
  X(bool, forbidHiddenGameOnBarrel, false, Free)       \
  X(bool, allowDistributeInHiddenGame, false, Free)    \
  X(bool, allowUnhide, false, Free)                    \
  X(bool, unhiderTakesWidowUncontested, false, Free)   \
  X(bool, capHiddenGameAt240, false, Free)             \
  X(bool, doubleBoltsInHiddenGame, false, Free)        \
  X(bool, reshuffleOnFourNinesAfterWidow, false, Free) \
  X(bool, reshuffleOnlyAtMinimumBid, false, Free)      \
  X(bool, fourNinesBonus, false, Free)

#define VELLISAR_AGREEMENT_CHANGE_Free(type, name) std::optional<type> name = std::nullopt;
#define VELLISAR_AGREEMENT_CHANGE_Fixed(type, name)

// The fields given to Agreements::copyWith; a field left empty keeps its value. Designated
// initialisers read well here: rules.copyWith({.winningScore = 500}).
struct AgreementsChange {
#define VELLISAR_X(type, name, def, change) VELLISAR_AGREEMENT_CHANGE_##change(type, name)
  VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X
};

// The house rules of a match. A value record: default-constructed it is the classic rules, and a
// change makes a new record (copyWith), so holders treat it as immutable.
struct Agreements {
#define VELLISAR_X(type, name, def, change) type name = def;
  VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X

  // The 62 keys in field order.
  nlohmann::ordered_json toJson() const;
  // The compact text of toJson(); equal texts mean equal records.
  std::string toJsonText() const;

  // Never fails: a missing or mistyped value takes its default, and the barrel threshold is fitted
  // to the winning score. A value the rules cannot be played with is read as missing: a
  // bidIncrement or minBid below 1, and any integer beyond +-10^9 (so no sum of rule values can
  // overflow). Anything but an object reads as the classic record.
  static Agreements fromJson(const nlohmann::ordered_json& json);
  static Agreements fromJson(const nlohmann::json& json);

  Agreements copyWith(const AgreementsChange& change) const;
  // The form every record takes in the settings: the opening bid is always the opening minimum.
  Agreements normalized() const;
  // The lowest contract of a seat on the barrel.
  int64_t barrelMinimumContract() const;
  // The id of the preset this record equals, or none for a custom record.
  std::optional<std::string_view> presetId() const;

  bool operator==(const Agreements&) const = default;
};

inline constexpr Agreements kClassicAgreements{};

// The compact JSON text (no white space) of a value.
std::string toJsonText(const nlohmann::ordered_json& value);

// Integers read beyond this magnitude count as missing.
inline constexpr int64_t kMaxAgreementMagnitude = 1'000'000'000;

enum class AgreementFieldType { integer, boolean };

// One field of the record, for code that walks all of them (labels, editors, encoders).
struct AgreementField {
  std::string_view key;
  AgreementFieldType type;
  bool changeable;                 // false for the five fields copyWith cannot give
  int64_t Agreements::*intMember;  // set for integer fields
  bool Agreements::*boolMember;    // set for boolean fields
};

inline constexpr int kAgreementFieldCount = 62;

namespace detail {
constexpr AgreementField agreementField(std::string_view key, int64_t Agreements::*member,
                                        bool changeable) {
  return {key, AgreementFieldType::integer, changeable, member, nullptr};
}
constexpr AgreementField agreementField(std::string_view key, bool Agreements::*member,
                                        bool changeable) {
  return {key, AgreementFieldType::boolean, changeable, nullptr, member};
}
constexpr bool agreementChangeable(std::string_view change) { return change == "Free"; }
}  // namespace detail

// Every field in stored order.
inline constexpr std::array<AgreementField, kAgreementFieldCount> kAgreementFields{{
#define VELLISAR_X(type, name, def, change) \
  detail::agreementField(#name, &Agreements::name, detail::agreementChangeable(#change)),
    VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X
}};

// The field of a JSON key, or null.
const AgreementField* findAgreementField(std::string_view key);

}  // namespace vellisar
