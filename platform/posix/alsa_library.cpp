#include "alsa_library.h"

#include "loaded_symbol.h"

namespace {

AlsaLibrary lib;

bool load() {
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    const bool bound =
        true && bindSymbol(handle, "snd_config_update_free_global", lib.configUpdateFreeGlobal) &&
        bindSymbol(handle, "snd_lib_error_set_handler", lib.libErrorSetHandler) &&
        bindSymbol(handle, "snd_pcm_close", lib.pcmClose) &&
        bindSymbol(handle, "snd_pcm_drain", lib.pcmDrain) &&
        bindSymbol(handle, "snd_pcm_nonblock", lib.pcmNonblock) &&
        bindSymbol(handle, "snd_pcm_open", lib.pcmOpen) &&
        bindSymbol(handle, "snd_pcm_poll_descriptors_count", lib.pcmPollDescriptorsCount) &&
        bindSymbol(handle, "snd_pcm_poll_descriptors_revents", lib.pcmPollDescriptorsRevents) &&
        bindSymbol(handle, "snd_pcm_poll_descriptors", lib.pcmPollDescriptors) &&
        bindSymbol(handle, "snd_pcm_recover", lib.pcmRecover) &&
        bindSymbol(handle, "snd_pcm_set_params", lib.pcmSetParams) &&
        bindSymbol(handle, "snd_pcm_state", lib.pcmState) &&
        bindSymbol(handle, "snd_pcm_sw_params_current", lib.pcmSwParamsCurrent) &&
        bindSymbol(handle, "snd_pcm_sw_params_free", lib.pcmSwParamsFree) &&
        bindSymbol(handle, "snd_pcm_sw_params_malloc", lib.pcmSwParamsMalloc) &&
        bindSymbol(handle, "snd_pcm_sw_params_set_start_threshold",
                   lib.pcmSwParamsSetStartThreshold) &&
        bindSymbol(handle, "snd_pcm_sw_params", lib.pcmSwParams) &&
        bindSymbol(handle, "snd_pcm_writei", lib.pcmWritei);
    if (!bound)
        dlclose(handle);
    return bound;
}

} // namespace

const AlsaLibrary* loadAlsaLibrary() {
    static const bool loaded = load();
    return loaded ? &lib : nullptr;
}
