/*
 * The default claim answer completes without awaiting anything or reading its request.
 */
#include "game/seat_player.h"

namespace vellisar {

Task<bool> SeatPlayer::claim(ClaimRequest) { co_return true; }

}  // namespace vellisar
