// The ALSA library, loaded on first use, so a run that sounds nothing never maps it.
#pragma once

#include <alsa/asoundlib.h>

struct AlsaLibrary {
    decltype(&::snd_config_update_free_global) configUpdateFreeGlobal;
    decltype(&::snd_lib_error_set_handler) libErrorSetHandler;
    decltype(&::snd_pcm_close) pcmClose;
    decltype(&::snd_pcm_drain) pcmDrain;
    decltype(&::snd_pcm_nonblock) pcmNonblock;
    decltype(&::snd_pcm_open) pcmOpen;
    decltype(&::snd_pcm_poll_descriptors_count) pcmPollDescriptorsCount;
    decltype(&::snd_pcm_poll_descriptors_revents) pcmPollDescriptorsRevents;
    decltype(&::snd_pcm_poll_descriptors) pcmPollDescriptors;
    decltype(&::snd_pcm_recover) pcmRecover;
    decltype(&::snd_pcm_set_params) pcmSetParams;
    decltype(&::snd_pcm_state) pcmState;
    decltype(&::snd_pcm_sw_params_current) pcmSwParamsCurrent;
    decltype(&::snd_pcm_sw_params_free) pcmSwParamsFree;
    decltype(&::snd_pcm_sw_params_malloc) pcmSwParamsMalloc;
    decltype(&::snd_pcm_sw_params_set_start_threshold) pcmSwParamsSetStartThreshold;
    decltype(&::snd_pcm_sw_params) pcmSwParams;
    decltype(&::snd_pcm_writei) pcmWritei;
};

// Loads the library the first time; null when it cannot be loaded (then tones are silent).
const AlsaLibrary* loadAlsaLibrary();
