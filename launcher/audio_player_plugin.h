#pragma once
#include "embedding/plugin_services.h"

namespace vellisar {

// The audio player service over SDL2_mixer (the calls are listed with VL_SERVICE_AUDIO_PLAYER).
// The device opens with the first pool. A pool is one decoded sound on a group of mixer
// channels: it keeps its least number of channels, grows towards its most while all of them
// are playing, and at the most cuts its oldest sound. Freeing the service closes the device.
VlPluginService* newAudioPlayerService();
void freeAudioPlayerService(gpointer service);

}  // namespace vellisar
