/*
 * Describes game server traffic as plain value structs, gathered in closed variants. Each frame
 * decodes to one ServerMessage; its GameEventMessage and DecisionRequestMessage alternatives wrap
 * GameEvent and ServerRequest, which hold a variant of their own. A visitor passed to a record's
 * `fields` meets each member through a call chosen by meaning, so seat numbers, per-seat lists and
 * plain integers stay distinguishable although their C++ types often coincide. Picking the wrong
 * call therefore compiles but changes how the field is treated. Room, session and resync messages
 * have no such list.
 */
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/hand_record.h"
#include "online/seat_rotation.h"

namespace vellisar {

// What the game server sends. Seats are server seats until rotated, then local seats; they are
// kept as 64-bit values as they arrive. Each record lists its fields once, in wire order, in
// `fields`: decoding, writing back and rotation all walk that list.
#define VELLISAR_PROTOCOL_FIELDS    \
  template <typename S, typename V> \
  static void fields([[maybe_unused]] S& s, [[maybe_unused]] V& v)

// Events.

struct DealEvent {
  // The tag is unique only within its variant: "bid", "hiddenGame", "unhide", "distribute" and
  // "claim" each name both an event and a request, so a kind has to be looked up on the right
  // side.
  static constexpr std::string_view kKind = "deal";
  std::vector<Card> hand;
  int64_t firstBidder = 0;
  // S is deduced, so the same list accepts a const record for reading and a mutable one for
  // filling in. The quoted name is the wire key, and the order of the calls is the wire order.
  VELLISAR_PROTOCOL_FIELDS {
    v.cards("hand", s.hand);
    v.seat("firstBidder", s.firstBidder);
  }
  // Memberwise comparison, so the order of the hand counts: the same cards in another order make
  // an unequal event.
  bool operator==(const DealEvent&) const = default;
};

struct GoldenDealEvent {
  static constexpr std::string_view kKind = "goldenDeal";
  // The empty list leaves both parameters unused, which is why the macro marks them maybe_unused.
  // The event says everything through its kind.
  VELLISAR_PROTOCOL_FIELDS {}
  bool operator==(const GoldenDealEvent&) const = default;
};

struct BidEvent {
  static constexpr std::string_view kKind = "bid";
  int64_t seat = 0;
  // Value is listed whether or not this is set, so the record has a number for a pass too; check
  // pass before using it.
  bool pass = false;
  int64_t value = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.boolean("pass", s.pass);
    v.integer("value", s.value);
  }
  bool operator==(const BidEvent&) const = default;
};

struct AuctionWonEvent {
  static constexpr std::string_view kKind = "auctionWon";
  int64_t seat = 0;
  int64_t contract = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("contract", s.contract);
  }
  bool operator==(const AuctionWonEvent&) const = default;
};

struct WidowRevealedEvent {
  static constexpr std::string_view kKind = "widowRevealed";
  // None and an empty list are different states and compare unequal. ServerUnhideRequest, in
  // contrast, has a plain list for its widow.
  std::optional<std::vector<Card>> widow;
  bool shownToTable = false;
  VELLISAR_PROTOCOL_FIELDS {
    v.widow("widow", s.widow);
    v.boolean("shownToTable", s.shownToTable);
  }
  bool operator==(const WidowRevealedEvent&) const = default;
};

struct WidowTakenEvent {
  static constexpr std::string_view kKind = "widowTaken";
  int64_t seat = 0;
  VELLISAR_PROTOCOL_FIELDS { v.seat("seat", s.seat); }
  bool operator==(const WidowTakenEvent&) const = default;
};

struct HiddenGameEvent {
  static constexpr std::string_view kKind = "hiddenGame";
  int64_t seat = 0;
  int64_t contract = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("contract", s.contract);
  }
  bool operator==(const HiddenGameEvent&) const = default;
};

struct UnhideEvent {
  static constexpr std::string_view kKind = "unhide";
  int64_t seat = 0;
  int64_t contract = 0;
  bool auctionReopened = false;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("contract", s.contract);
    v.boolean("auctionReopened", s.auctionReopened);
  }
  bool operator==(const UnhideEvent&) const = default;
};

struct RedealEvent {
  static constexpr std::string_view kKind = "redeal";
  int64_t seat = 0;
  VELLISAR_PROTOCOL_FIELDS { v.seat("seat", s.seat); }
  bool operator==(const RedealEvent&) const = default;
};

struct DistributeEvent {
  static constexpr std::string_view kKind = "distribute";
  int64_t seat = 0;
  int64_t contract = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("contract", s.contract);
  }
  bool operator==(const DistributeEvent&) const = default;
};

// Both ends of the gift go through v.seat, so a rotation has to treat both; using v.integer for
// one would leave the two in different numberings.
struct GiftEvent {
  static constexpr std::string_view kKind = "gift";
  int64_t fromSeat = 0;
  int64_t toSeat = 0;
  std::optional<Card> card;  // none when this client may not see it
  bool revealed = false;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("fromSeat", s.fromSeat);
    v.seat("toSeat", s.toSeat);
    v.optionalCard("card", s.card);
    v.boolean("revealed", s.revealed);
  }
  bool operator==(const GiftEvent&) const = default;
};

// Despite their names, from and to are contract values, not seats: they are visited as integers,
// unlike fromSeat and toSeat in GiftEvent, and only seat takes part in rotation.
struct ContractRaisedEvent {
  static constexpr std::string_view kKind = "contractRaised";
  int64_t seat = 0;
  int64_t from = 0;
  int64_t to = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("from", s.from);
    v.integer("to", s.to);
  }
  bool operator==(const ContractRaisedEvent&) const = default;
};

struct TrickStartEvent {
  static constexpr std::string_view kKind = "trickStart";
  int64_t leader = 0;
  int64_t trickIndex = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("leader", s.leader);
    v.count("trickIndex", s.trickIndex);
  }
  bool operator==(const TrickStartEvent&) const = default;
};

struct CardPlayedEvent {
  static constexpr std::string_view kKind = "cardPlayed";
  int64_t seat = 0;
  // Card is given a concrete starting value here, where GiftEvent uses an optional. The default
  // cannot be told from a real nine of spades, so it must not be read as "no card".
  Card card{Suit::spades, Rank::nine};
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.card("card", s.card);
  }
  bool operator==(const CardPlayedEvent&) const = default;
};

struct MarriageEvent {
  static constexpr std::string_view kKind = "marriage";
  int64_t seat = 0;
  Suit suit = Suit::spades;
  int64_t value = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.suit("suit", s.suit);
    v.integer("value", s.value);
  }
  bool operator==(const MarriageEvent&) const = default;
};

struct FourAcesEvent {
  static constexpr std::string_view kKind = "fourAces";
  int64_t seat = 0;
  VELLISAR_PROTOCOL_FIELDS { v.seat("seat", s.seat); }
  bool operator==(const FourAcesEvent&) const = default;
};

struct ClaimEvent {
  static constexpr std::string_view kKind = "claim";
  int64_t seat = 0;
  std::vector<Card> hand;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.cards("hand", s.hand);
  }
  bool operator==(const ClaimEvent&) const = default;
};

struct TrickWonEvent {
  static constexpr std::string_view kKind = "trickWon";
  int64_t seat = 0;
  int64_t points = 0;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.integer("points", s.points);
  }
  bool operator==(const TrickWonEvent&) const = default;
};

// The two point lists are optional as wholes. When present they are visited per seat, meaning an
// entry's position says whose it is; rotation concerns the positions and not the numbers stored
// there.
struct HandFinishedEvent {
  static constexpr std::string_view kKind = "handFinished";
  int64_t contract = 0;
  int64_t declarerSeat = 0;
  bool distributed = false;
  bool hiddenGame = false;
  bool redealt = false;
  std::optional<std::vector<int64_t>> trickPoints;
  std::optional<std::vector<int64_t>> marriagePoints;
  VELLISAR_PROTOCOL_FIELDS {
    v.integer("contract", s.contract);
    v.seat("declarerSeat", s.declarerSeat);
    v.boolean("distributed", s.distributed);
    v.boolean("hiddenGame", s.hiddenGame);
    v.boolean("redealt", s.redealt);
    v.optionalPerSeat("trickPoints", s.trickPoints);
    v.optionalPerSeat("marriagePoints", s.marriagePoints);
  }
  bool operator==(const HandFinishedEvent&) const = default;
};

struct HandScoredEvent {
  static constexpr std::string_view kKind = "handScored";
  // A single visitor call covers the whole nested record, so any seat-dependent content inside it
  // is that call's business and not visible in this list.
  HandRecord record;
  VELLISAR_PROTOCOL_FIELDS { v.handRecord("record", s.record); }
  bool operator==(const HandScoredEvent&) const = default;
};

struct MatchFinishedEvent {
  static constexpr std::string_view kKind = "matchFinished";
  // None means that no seat is named. Seat 0 is a valid value, so test the optional itself and not
  // whether the number is zero.
  std::optional<int64_t> winner;
  std::vector<int64_t> scores;
  VELLISAR_PROTOCOL_FIELDS {
    v.optionalSeat("winner", s.winner);
    v.perSeat("scores", s.scores);
  }
  bool operator==(const MatchFinishedEvent&) const = default;
};

struct TurnEvent {
  static constexpr std::string_view kKind = "turn";
  int64_t seat = 0;
  bool thinking = false;
  VELLISAR_PROTOCOL_FIELDS {
    v.seat("seat", s.seat);
    v.boolean("thinking", s.thinking);
  }
  bool operator==(const TurnEvent&) const = default;
};

// One event of the running deal or match. Records are values: rotation makes a new one.
struct GameEvent {
  using Value =
      std::variant<DealEvent, GoldenDealEvent, BidEvent, AuctionWonEvent, WidowRevealedEvent,
                   WidowTakenEvent, HiddenGameEvent, UnhideEvent, RedealEvent, DistributeEvent,
                   GiftEvent, ContractRaisedEvent, TrickStartEvent, CardPlayedEvent, MarriageEvent,
                   FourAcesEvent, ClaimEvent, TrickWonEvent, HandFinishedEvent, HandScoredEvent,
                   MatchFinishedEvent, TurnEvent>;
  // A default-constructed GameEvent holds the first alternative, a DealEvent with an empty hand,
  // so there is no "no event" state. Reordering the alternatives would change that default.
  Value value;

  std::string_view kind() const;
  // Leaves this event as it is. Nothing in the type records whether a rotation has been applied,
  // so the caller must keep track and apply it once.
  GameEvent rotated(const SeatRotation& rotation) const;
  // The server's form: "kind" first, then the fields in wire order.
  nlohmann::ordered_json toJson() const;
  // Gives nullptr when another alternative is held. The pointer refers into this object and ends
  // with it or with the next assignment of a different alternative; a T outside the list does not
  // compile.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  bool operator==(const GameEvent&) const = default;
};

// Requests: each asks this client's seat for one decision and is answered under its id.

struct ServerRequestCommon {
  int64_t id = 0;  // unique per decision; a repeated request carries the same id
  int64_t seat = 0;
  std::vector<Card> hand;
  // Has a name of its own because an unqualified fields(s, v) inside a derived request would call
  // that request's own list again and recurse. Derived lists call this first, so a raise request
  // reads id, seat, hand, contract, minimum.
  template <typename S, typename V>
  static void commonFields(S& s, V& v) {
    v.requestId("id", s.id);
    v.seat("seat", s.seat);
    v.cards("hand", s.hand);
  }
  // The defaulted comparisons of the derived requests include this base part, so two requests with
  // equal questions but different ids are unequal.
  bool operator==(const ServerRequestCommon&) const = default;
};

struct ServerBidRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "bid";
  int64_t currentHigh = 0;
  // None when no seat is named as holding the high bid; currentHigh is a plain integer and is
  // there in either case.
  std::optional<int64_t> currentHighSeat;
  bool mustOpen = false;
  std::vector<int64_t> runningScores;
  // std::vector<bool> packs its elements and hands out proxies instead of bool references, so code
  // that is generic over the perSeat lists must not bind bool& to an entry.
  std::vector<bool> onBarrel;
  bool goldenDeal = false;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.integer("currentHigh", s.currentHigh);
    v.optionalSeat("currentHighSeat", s.currentHighSeat);
    v.boolean("mustOpen", s.mustOpen);
    v.perSeat("runningScores", s.runningScores);
    v.perSeat("onBarrel", s.onBarrel);
    v.boolean("goldenDeal", s.goldenDeal);
  }
  bool operator==(const ServerBidRequest&) const = default;
};

struct ServerHiddenGameRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "hiddenGame";
  int64_t contract = 0;
  int64_t hiddenContract = 0;
  // Shares its wire name with the per-seat list of the bid request but is visited as a single
  // boolean, so there are no positions to rotate.
  bool onBarrel = false;  // this seat's flag alone
  std::vector<int64_t> runningScores;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.integer("contract", s.contract);
    v.integer("hiddenContract", s.hiddenContract);
    v.boolean("onBarrel", s.onBarrel);
    v.perSeat("runningScores", s.runningScores);
  }
  bool operator==(const ServerHiddenGameRequest&) const = default;
};

struct ServerUnhideRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "unhide";
  std::vector<Card> widow;
  int64_t hiddenContract = 0;
  int64_t auctionContract = 0;
  bool reopensAuction = false;
  std::vector<int64_t> runningScores;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.cards("widow", s.widow);
    v.integer("hiddenContract", s.hiddenContract);
    v.integer("auctionContract", s.auctionContract);
    v.boolean("reopensAuction", s.reopensAuction);
    v.perSeat("runningScores", s.runningScores);
  }
  bool operator==(const ServerUnhideRequest&) const = default;
};

// The fields that the give-up question and the card gifts share.
struct ServerDistributionRequest : ServerRequestCommon {
  // The elements are themselves seat numbers, hence v.seats: rotation applies to the values. In
  // runningScores the positions are seats and the values are scores, hence v.perSeat.
  std::vector<int64_t> opponents;
  int64_t contract = 0;
  std::vector<int64_t> runningScores;
  std::vector<int64_t> distributionCounts;
  std::vector<bool> onBarrel;
  bool goldenDeal = false;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.seats("opponents", s.opponents);
    v.integer("contract", s.contract);
    v.perSeat("runningScores", s.runningScores);
    v.perSeatCounts("distributionCounts", s.distributionCounts);
    v.perSeat("onBarrel", s.onBarrel);
    v.boolean("goldenDeal", s.goldenDeal);
  }
  bool operator==(const ServerDistributionRequest&) const = default;
};

// Inherits the whole field list and adds only its tag. It stays a separate type from
// ServerDiscardRequest so that the variant can tell the two questions apart; a field added to the
// base reaches both.
struct ServerDistributeRequest : ServerDistributionRequest {
  static constexpr std::string_view kKind = "distribute";
  bool operator==(const ServerDistributeRequest&) const = default;
};

struct ServerDiscardRequest : ServerDistributionRequest {
  static constexpr std::string_view kKind = "discard";
  bool operator==(const ServerDiscardRequest&) const = default;
};

struct ServerRaiseRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "raise";
  int64_t contract = 0;
  // None and 0 are different answers here. The field uses a visitor call of its own,
  // optionalIntegerOmitted, so it is not interchangeable with the other optional fields.
  std::optional<int64_t> minimum;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.integer("contract", s.contract);
    v.optionalIntegerOmitted("minimum", s.minimum);
  }
  bool operator==(const ServerRaiseRequest&) const = default;
};

// Has no field list, so the trickPlays visitor call handles seat and card itself. A member added
// here needs support in that call, and the seat needs rotating along with the seats of the
// request.
struct TrickPlayEntry {
  int64_t seat = 0;
  Card card{Suit::spades, Rank::nine};
  bool operator==(const TrickPlayEntry&) const = default;
};

// Seats appear in three shapes: as values (trickLeader, declarerSeat, trumpDeclarerSeat), inside
// the entries of trickPlays, and as positions in the six perSeat lists. All have to be rotated
// together, or scores and plays would be credited to different players.
struct ServerPlayRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "play";
  std::vector<Card> legalCards;
  // A set keeps each suit once and iterates in the order of Suit, so repeated suits collapse and
  // the order of arrival is not kept.
  std::set<Suit> declarableMarriages;
  int64_t trickLeader = 0;
  std::vector<TrickPlayEntry> trickPlays;  // in playing order
  std::optional<Suit> trump;
  std::vector<int64_t> trickPoints;
  std::vector<int64_t> marriagePoints;
  int64_t contract = 0;
  int64_t declarerSeat = 0;
  std::optional<int64_t> trumpDeclarerSeat;
  std::vector<int64_t> runningScores;
  std::vector<bool> onBarrel;
  bool goldenDeal = false;
  bool hiddenGame = false;
  std::vector<int64_t> bids;
  std::vector<int64_t> declaredMarriages;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.cards("legalCards", s.legalCards);
    v.suitSet("declarableMarriages", s.declarableMarriages);
    v.seat("trickLeader", s.trickLeader);
    v.trickPlays("trickPlays", s.trickPlays);
    v.optionalSuit("trump", s.trump);
    v.perSeat("trickPoints", s.trickPoints);
    v.perSeat("marriagePoints", s.marriagePoints);
    v.integer("contract", s.contract);
    v.seat("declarerSeat", s.declarerSeat);
    v.optionalSeat("trumpDeclarerSeat", s.trumpDeclarerSeat);
    v.perSeat("runningScores", s.runningScores);
    v.perSeat("onBarrel", s.onBarrel);
    v.boolean("goldenDeal", s.goldenDeal);
    v.boolean("hiddenGame", s.hiddenGame);
    v.perSeat("bids", s.bids);
    v.perSeat("declaredMarriages", s.declaredMarriages);
  }
  bool operator==(const ServerPlayRequest&) const = default;
};

struct ServerClaimRequest : ServerRequestCommon {
  static constexpr std::string_view kKind = "claim";
  int64_t tricksLeft = 0;
  VELLISAR_PROTOCOL_FIELDS {
    commonFields(s, v);
    v.count("tricksLeft", s.tricksLeft);
  }
  bool operator==(const ServerClaimRequest&) const = default;
};

// As with GameEvent, one alternative is always held; a default-constructed request is a
// ServerBidRequest with id 0.
struct ServerRequest {
  using Value = std::variant<ServerBidRequest, ServerHiddenGameRequest, ServerUnhideRequest,
                             ServerDistributeRequest, ServerDiscardRequest, ServerRaiseRequest,
                             ServerPlayRequest, ServerClaimRequest>;
  Value value;

  std::string_view kind() const;
  // Every alternative derives from ServerRequestCommon, so id, seat and hand can be read without
  // knowing the kind. The reference is valid only while this request lives and keeps its
  // alternative.
  const ServerRequestCommon& common() const;
  int64_t id() const { return common().id; }
  ServerRequest rotated(const SeatRotation& rotation) const;
  // ordered_json keeps keys in the order of insertion, whereas plain nlohmann::json sorts them by
  // name and would lose the wire order.
  nlohmann::ordered_json toJson() const;
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  bool operator==(const ServerRequest&) const = default;
};

// Server messages.

struct RoomSeat {
  int64_t seat = 0;
  std::string name;
  bool isAi = false;  // a computer player holds the seat
  bool connected = false;
  nlohmann::ordered_json toJson() const;
  bool operator==(const RoomSeat&) const = default;
};

// Offers no rotated(), so hostSeat, yourSeat and the seat of each entry keep the server's
// numbering unless a caller converts them. Entries carry their seat explicitly; match on that
// number and not on the position in the list.
struct RoomStateMessage {
  std::string code;
  std::vector<RoomSeat> seats;
  int64_t hostSeat = 0;
  int64_t yourSeat = 0;
  bool operator==(const RoomStateMessage&) const = default;
};

// The token is a credential: it stays in memory and goes back only inside a rejoin.
struct SessionTokenMessage {
  std::string token;
  int64_t seat = 0;
  bool operator==(const SessionTokenMessage&) const = default;
};

struct GameStartedMessage {
  Agreements rules;
  bool operator==(const GameStartedMessage&) const = default;
};

struct GameEventMessage {
  GameEvent event;
  bool operator==(const GameEventMessage&) const = default;
};

struct DecisionRequestMessage {
  ServerRequest request;
  bool operator==(const DecisionRequestMessage&) const = default;
};

// Scores and history arrive here without a field list or a rotated(), so they are in the server's
// seat order and need converting separately from events and requests.
struct ResyncStartMessage {
  std::vector<int64_t> scores;
  std::vector<HandRecord> history;
  bool operator==(const ResyncStartMessage&) const = default;
};

// Has no members, so any two compare equal; its arrival is the whole content, told by which
// ServerMessage alternative is held.
struct ResyncEndMessage {
  bool operator==(const ResyncEndMessage&) const = default;
};

struct SeedRevealMessage {
  bool operator==(const SeedRevealMessage&) const = default;
};

// An error the server reports is an ordinary decoded message. A frame that cannot be decoded
// raises ProtocolException instead and never takes this form.
struct ServerErrorMessage {
  std::string code;
  std::string message;
  bool operator==(const ServerErrorMessage&) const = default;
};

struct PongMessage {
  bool operator==(const PongMessage&) const = default;
};

using ServerMessage =
    std::variant<RoomStateMessage, SessionTokenMessage, GameStartedMessage, GameEventMessage,
                 DecisionRequestMessage, ResyncStartMessage, ResyncEndMessage, SeedRevealMessage,
                 ServerErrorMessage, PongMessage>;

// One frame's message; every format failure raises ProtocolException.
ServerMessage decodeServerMessage(std::string_view frame);
// Takes an already parsed object, not frame text, and returns the bare event without the
// GameEventMessage wrapper.
GameEvent decodeEvent(const nlohmann::ordered_json& object);
ServerRequest decodeRequest(const nlohmann::ordered_json& object);

}  // namespace vellisar
