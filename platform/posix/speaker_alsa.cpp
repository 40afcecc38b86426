// The tone speaker on ALSA's "default" playback device.
//
// Timing rule: once the device is open, every pause writes its length in frames, the
// tone's square wave while a tone sounds and zero samples while the speaker is off, and
// the device's clock paces the writes. The frame count is kept as a running total since
// the device opened (frames = round(total ms * rate / 1000)), so durations never drift.
// Before the first tone, and when the device cannot be opened, pauses sleep instead; a
// device that failed is not tried again.
// alsaClose lets the queued frames play out and releases the device.
#include "speaker_alsa.h"

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

#include "alsa_library.h"

namespace {

constexpr int64_t sampleRate = 48000;
constexpr unsigned int latencyUs = 40000;
constexpr int16_t amplitude = 8000;
constexpr int highestSilentHz = 18;
constexpr snd_pcm_uframes_t chunkFrames = 480;
// A device that takes no frames for this long is given up, and pauses sleep from then on.
constexpr int stallTimeoutMs = 2000;
constexpr int maxRecoveries = 8;

enum class DeviceState { untried, open, unavailable };

enum class PlayResult { done, interrupted, failed };

DeviceState deviceState = DeviceState::untried;
const AlsaLibrary* alsa = nullptr; // loaded with the first tone
snd_pcm_t* pcm = nullptr;
int toneHz = 0; // 0 while the speaker is off
// Position within the current wave period, in units of 1 / (sampleRate * toneHz) s: the
// sample is high in the first half of a period and low in the second.
int64_t wavePhase = 0;
int64_t pausedMs = 0;        // all pauses since the device opened
int64_t framesAccounted = 0; // frames written, or dropped by a signal, since then

void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void sleepFor(int64_t ns) {
    if (ns <= 0)
        return;
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(ns / 1000000000);
    duration.tv_nsec = static_cast<long>(ns % 1000000000);
    // A signal cuts the sleep short so the caller can act on it at once.
    clock_nanosleep(CLOCK_MONOTONIC, 0, &duration, nullptr);
}

int64_t framesToNs(int64_t frames) {
    return frames * 1000000000 / sampleRate;
}

// Starts playback with the first frame written, so the sound keeps up with the screen.
void startOnFirstFrame(snd_pcm_t* handle) {
    snd_pcm_sw_params_t* params = nullptr;
    if (alsa->pcmSwParamsMalloc(&params) < 0)
        return;
    if (alsa->pcmSwParamsCurrent(handle, params) == 0 &&
        alsa->pcmSwParamsSetStartThreshold(handle, params, 1) == 0)
        alsa->pcmSwParams(handle, params);
    alsa->pcmSwParamsFree(params);
}

bool openDevice() {
    alsa = loadAlsaLibrary();
    if (alsa == nullptr)
        return false;
    // Installed before anything else of ALSA runs, so none of its messages reach the screen.
    alsa->libErrorSetHandler(quietAlsaError);
    snd_pcm_t* handle = nullptr;
    // Non-blocking, so a busy device fails at once instead of holding up the run; it stays
    // non-blocking because waitWritable does the waiting.
    if (alsa->pcmOpen(&handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        alsa->configUpdateFreeGlobal();
        return false;
    }
    // The samples are the machine's own int16_t: S16 is S16_LE or S16_BE to match.
    if (alsa->pcmSetParams(handle, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           static_cast<unsigned int>(sampleRate), 1, latencyUs) < 0) {
        alsa->pcmClose(handle);
        alsa->configUpdateFreeGlobal();
        return false;
    }
    startOnFirstFrame(handle);
    pcm = handle;
    pausedMs = 0;
    framesAccounted = 0;
    return true;
}

void dropDevice() {
    alsa->pcmClose(pcm);
    pcm = nullptr;
    alsa->configUpdateFreeGlobal();
    deviceState = DeviceState::unavailable;
}

// Waits by poll rather than in a blocking write: ALSA's own wait resumes after a signal,
// and the console must get to a Ctrl-C or SIGTERM promptly.
PlayResult waitWritable() {
    int count = alsa->pcmPollDescriptorsCount(pcm);
    if (count <= 0)
        return PlayResult::failed;
    std::vector<pollfd> fds(static_cast<size_t>(count));
    if (alsa->pcmPollDescriptors(pcm, fds.data(), static_cast<unsigned int>(count)) != count)
        return PlayResult::failed;
    for (;;) {
        int ready = poll(fds.data(), fds.size(), stallTimeoutMs);
        if (ready < 0)
            return errno == EINTR ? PlayResult::interrupted : PlayResult::failed;
        if (ready == 0)
            return PlayResult::failed;
        unsigned short events = 0;
        if (alsa->pcmPollDescriptorsRevents(pcm, fds.data(), static_cast<unsigned int>(count),
                                            &events) < 0)
            return PlayResult::failed;
        if (events & (POLLERR | POLLNVAL)) {
            // An underrun or suspend shows here; the next write reports it and recovers.
            snd_pcm_state_t state = alsa->pcmState(pcm);
            bool recoverable = state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED;
            return recoverable ? PlayResult::done : PlayResult::failed;
        }
        if (events & POLLOUT)
            return PlayResult::done;
    }
}

void fillChunk(int16_t* samples, snd_pcm_uframes_t count) {
    int64_t phase = wavePhase;
    for (snd_pcm_uframes_t i = 0; i < count; ++i) {
        if (toneHz == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = phase < sampleRate / 2 ? amplitude : static_cast<int16_t>(-amplitude);
        phase = (phase + toneHz) % sampleRate;
    }
}

void advanceWave(int64_t frames) {
    if (toneHz != 0)
        wavePhase = (wavePhase + frames % sampleRate * toneHz) % sampleRate;
}

// Writes frames of the current tone or silence; *left is set to the frames not written.
PlayResult playFrames(int64_t frames, int64_t* left) {
    static int16_t samples[chunkFrames];
    int recoveries = 0; // in a row, without a frame written between them
    while (frames > 0) {
        snd_pcm_uframes_t count = frames < static_cast<int64_t>(chunkFrames)
                                      ? static_cast<snd_pcm_uframes_t>(frames)
                                      : chunkFrames;
        fillChunk(samples, count);
        snd_pcm_sframes_t written = alsa->pcmWritei(pcm, samples, count);
        if (written > 0) {
            recoveries = 0;
            advanceWave(written);
            frames -= written;
            if (static_cast<snd_pcm_uframes_t>(written) == count)
                continue;
        } else if (written < 0 && written != -EAGAIN) {
            if (++recoveries > maxRecoveries ||
                alsa->pcmRecover(pcm, static_cast<int>(written), 1) < 0) {
                *left = frames;
                return PlayResult::failed;
            }
            continue;
        }
        PlayResult waited = waitWritable();
        if (waited != PlayResult::done) {
            *left = frames;
            return waited;
        }
    }
    *left = 0;
    return PlayResult::done;
}

} // namespace

void alsaToneOn(int hz) {
    // Too low for the speaker: the call does nothing, so a tone already sounding goes on
    // and a silent speaker stays silent (and the device is not opened for it).
    if (hz <= highestSilentHz)
        return;
    if (deviceState == DeviceState::untried)
        deviceState = openDevice() ? DeviceState::open : DeviceState::unavailable;
    toneHz = hz;
    wavePhase = 0; // every tone starts at the beginning of its high half-wave
}

void alsaToneOff() {
    toneHz = 0;
}

void alsaPause(int ms) {
    if (ms <= 0)
        return;
    if (deviceState != DeviceState::open) {
        sleepFor(static_cast<int64_t>(ms) * 1000000);
        return;
    }
    pausedMs += ms;
    int64_t target = (pausedMs * sampleRate + 500) / 1000;
    int64_t frames = target - framesAccounted;
    // Frames a signal cuts off are dropped, not made up by the next pause.
    framesAccounted = target;
    int64_t left = 0;
    if (playFrames(frames, &left) == PlayResult::failed) {
        dropDevice();
        sleepFor(framesToNs(left));
    }
}

void alsaClose() {
    if (pcm != nullptr) {
        alsa->pcmNonblock(pcm, 0);
        alsa->pcmDrain(pcm);
        alsa->pcmClose(pcm);
        pcm = nullptr;
        alsa->configUpdateFreeGlobal();
        deviceState = DeviceState::untried;
    }
    toneHz = 0;
}
