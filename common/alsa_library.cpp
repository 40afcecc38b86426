/*
 * Loads the ALSA library at run time, so the program can start without it. loadAlsaLibrary runs
 * load on its first call; load opens the library and has bind fill lib name by name. Callers get
 * lib only when every name was found, else nullptr, and the first result holds for the rest of the
 * run.
 */
#include "alsa_library.h"

#include <dlfcn.h>

namespace {

// Function is deduced from the field passed in, so the cast matches the pointer it fills.
template <typename Function> bool bind(void* handle, const char* name, Function& f) {
    f = reinterpret_cast<Function>(dlsym(handle, name));
    return f != nullptr;
}

AlsaLibrary lib;

bool load() {
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call.
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    const bool bound =
        true && bind(handle, "snd_config_update_free_global", lib.configUpdateFreeGlobal) &&
        bind(handle, "snd_lib_error_set_handler", lib.libErrorSetHandler) &&
        bind(handle, "snd_pcm_close", lib.pcmClose) &&
        bind(handle, "snd_pcm_drain", lib.pcmDrain) &&
        bind(handle, "snd_pcm_nonblock", lib.pcmNonblock) &&
        bind(handle, "snd_pcm_open", lib.pcmOpen) &&
        bind(handle, "snd_pcm_poll_descriptors_count", lib.pcmPollDescriptorsCount) &&
        bind(handle, "snd_pcm_poll_descriptors_revents", lib.pcmPollDescriptorsRevents) &&
        bind(handle, "snd_pcm_poll_descriptors", lib.pcmPollDescriptors) &&
        bind(handle, "snd_pcm_recover", lib.pcmRecover) &&
        bind(handle, "snd_pcm_set_params", lib.pcmSetParams) &&
        bind(handle, "snd_pcm_state", lib.pcmState) &&
        bind(handle, "snd_pcm_sw_params_current", lib.pcmSwParamsCurrent) &&
        bind(handle, "snd_pcm_sw_params_free", lib.pcmSwParamsFree) &&
        bind(handle, "snd_pcm_sw_params_malloc", lib.pcmSwParamsMalloc) &&
        bind(handle, "snd_pcm_sw_params_set_start_threshold", lib.pcmSwParamsSetStartThreshold) &&
        bind(handle, "snd_pcm_sw_params", lib.pcmSwParams) &&
        bind(handle, "snd_pcm_writei", lib.pcmWritei);
    // On success the handle stays open, since lib's pointers lead into the library.
    if (!bound)
        dlclose(handle);
    return bound;
}

} // namespace

const AlsaLibrary* loadAlsaLibrary() {
    static const bool loaded = load();
    return loaded ? &lib : nullptr;
}
