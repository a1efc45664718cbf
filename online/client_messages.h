#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/decision_requests.h"

namespace vellisar {

// One message to the game server: its type name and its payload, whose keys are written in
// order after "v" and "type". Built for one send from the values given.
class ClientMessage {
 public:
  virtual ~ClientMessage() = default;
  virtual std::string_view typeName() const = 0;
  virtual nlohmann::ordered_json payload() const = 0;
};

// The compact JSON text of the envelope: {"v":1,"type":...,payload keys...}.
std::string encodeEnvelope(const ClientMessage& message);

// The four messages that open a session tell the server which optional messages we understand.
nlohmann::ordered_json clientCapabilities();

class CreateRoomMessage : public ClientMessage {
 public:
  CreateRoomMessage(std::string name, int aiSkill, Agreements rules)
      : name_(std::move(name)), aiSkill_(aiSkill), rules_(std::move(rules)) {}
  std::string_view typeName() const override { return "createRoom"; }
  nlohmann::ordered_json payload() const override;

 protected:
  std::string name_;
  int aiSkill_;
  Agreements rules_;
};

class QuickMatchMessage : public CreateRoomMessage {
 public:
  using CreateRoomMessage::CreateRoomMessage;
  std::string_view typeName() const override { return "quickMatch"; }
};

// The code is sent trimmed and in upper case, however it was typed.
class JoinRoomMessage : public ClientMessage {
 public:
  JoinRoomMessage(std::string_view code, std::string name);
  std::string_view typeName() const override { return "joinRoom"; }
  nlohmann::ordered_json payload() const override;

 private:
  std::string code_;
  std::string name_;
};

// Carries the session token: built only by the client itself, never logged.
class RejoinMessage : public ClientMessage {
 public:
  RejoinMessage(std::string code, std::string token)
      : code_(std::move(code)), token_(std::move(token)) {}
  std::string_view typeName() const override { return "rejoin"; }
  nlohmann::ordered_json payload() const override;

 private:
  std::string code_;
  std::string token_;
};

class StartGameMessage : public ClientMessage {
 public:
  std::string_view typeName() const override { return "startGame"; }
  nlohmann::ordered_json payload() const override { return nlohmann::ordered_json::object(); }
};

class LeaveRoomMessage : public ClientMessage {
 public:
  std::string_view typeName() const override { return "leaveRoom"; }
  nlohmann::ordered_json payload() const override { return nlohmann::ordered_json::object(); }
};

class BidAnswerMessage : public ClientMessage {
 public:
  BidAnswerMessage(int64_t id, bool pass, int64_t value) : id_(id), pass_(pass), value_(value) {}
  // A pass goes out as pass true with value 0.
  static BidAnswerMessage fromCall(int64_t id, const AuctionCall& call);
  std::string_view typeName() const override { return "bidAnswer"; }
  nlohmann::ordered_json payload() const override;

 private:
  int64_t id_;
  bool pass_;
  int64_t value_;
};

class BoolAnswerMessage : public ClientMessage {
 public:
  BoolAnswerMessage(int64_t id, bool value) : id_(id), value_(value) {}
  std::string_view typeName() const override { return "boolAnswer"; }
  nlohmann::ordered_json payload() const override;

 private:
  int64_t id_;
  bool value_;
};

// The gifts' seats are server seats (see SeatRotation::toServer).
class DiscardAnswerMessage : public ClientMessage {
 public:
  DiscardAnswerMessage(int64_t id, std::vector<CardGift> gifts)
      : id_(id), gifts_(std::move(gifts)) {}
  std::string_view typeName() const override { return "discardAnswer"; }
  nlohmann::ordered_json payload() const override;

 private:
  int64_t id_;
  std::vector<CardGift> gifts_;
};

class RaiseAnswerMessage : public ClientMessage {
 public:
  RaiseAnswerMessage(int64_t id, std::optional<int64_t> value) : id_(id), value_(value) {}
  std::string_view typeName() const override { return "raiseAnswer"; }
  nlohmann::ordered_json payload() const override;

 private:
  int64_t id_;
  std::optional<int64_t> value_;
};

class PlayAnswerMessage : public ClientMessage {
 public:
  PlayAnswerMessage(int64_t id, CardPlay play) : id_(id), play_(play) {}
  std::string_view typeName() const override { return "playAnswer"; }
  nlohmann::ordered_json payload() const override;

 private:
  int64_t id_;
  CardPlay play_;
};

}  // namespace vellisar
