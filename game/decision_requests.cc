/*
 * Gives the text form of an auction answer; a pass hides whatever value it carries.
 */
#include "game/decision_requests.h"

namespace vellisar {

std::string AuctionCall::toString() const { return pass ? "pass" : "bid " + std::to_string(value); }

}  // namespace vellisar
