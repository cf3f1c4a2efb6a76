#include "platform/AudioStream.h"

#include <SDL.h>
#include <dlfcn.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lantern {

namespace {

// Chunk handed to the device per callback: about 11.6 ms, so syncs fire
// close to their positions.
constexpr int kDeviceFrames = 512;

struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    ~Mpg123Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

// ALSA reports every failed step of opening a missing card on stderr (eight
// lines for "no sound card"). SDL loads the library itself; loading it here
// first, once, and keeping it loaded gives SDL the same instance with a
// silent error handler. Found through dlsym, so no ALSA headers or link
// are needed, and machines without the library are unaffected.
extern "C" void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&discardAlsaError);
        return true;
    }();
    (void)done;
}

} // namespace

AudioStream::~AudioStream() {
    free();
}

uint64_t AudioStream::seconds2Bytes(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<uint64_t>(std::floor(seconds * kRate)) * kBytesPerFrame;
}

double AudioStream::bytes2Seconds(uint64_t bytes) {
    return static_cast<double>(bytes / kBytesPerFrame) / kRate;
}

bool AudioStream::openSamples(std::vector<float> interleaved) {
    free();
    error.clear();
    if (interleaved.size() < 2) {
        error = "no audio";
        return false;
    }
    interleaved.resize(interleaved.size() & ~size_t(1));
    samples_ = std::move(interleaved);
    frames_ = samples_.size() / 2;
    return true;
}

bool AudioStream::openFile(const std::string& path) {
    free();
    error.clear();
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    Mpg123Handle mh;
    int err = MPG123_OK;
    mh.h = mpg123_new(nullptr, &err);
    if (!mh.h) {
        error = mpg123_plain_strerror(err);
        return false;
    }
    // Decode to the one format the player works in, whatever the file's:
    // the library resamples and spreads mono to both channels, and drops
    // the encoder's padding so the music starts at position 0.
    mpg123_param(mh.h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    // The file's own rate first: the resampler is slow, so it is forced on
    // only for files that need it.
    long nativeRate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(mh.h, path.c_str()) != MPG123_OK ||
        mpg123_getformat(mh.h, &nativeRate, &channels, &encoding) != MPG123_OK) {
        error = mpg123_strerror(mh.h);
        return false;
    }
    mpg123_close(mh.h);
    if (nativeRate != kRate) mpg123_param(mh.h, MPG123_FORCE_RATE, kRate, 0);
    mpg123_format_none(mh.h);
    if (mpg123_format(mh.h, kRate, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK ||
        mpg123_open(mh.h, path.c_str()) != MPG123_OK) {
        error = mpg123_strerror(mh.h);
        return false;
    }
    std::vector<float> out;
    // The header's estimate of the length spares regrowing ~80 MB of
    // samples for a long track.
    off_t estimate = mpg123_length(mh.h);
    if (estimate > 0) out.reserve((size_t(estimate) + 8192) * 2);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        err = mpg123_read(mh.h, buffer.data(), buffer.size(), &done);
        if (done > 0) {
            size_t n = done / sizeof(float);
            size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, buffer.data(), n * sizeof(float));
        }
        if (err == MPG123_DONE) break;
        if (err == MPG123_NEW_FORMAT) {
            long rate = 0;
            mpg123_getformat(mh.h, &rate, &channels, &encoding);
            if (rate != kRate || channels != 2 || encoding != MPG123_ENC_FLOAT_32) {
                error = "cannot decode to float stereo at 44100 Hz";
                return false;
            }
            continue;
        }
        if (err != MPG123_OK) {
            error = mpg123_strerror(mh.h);
            return false;
        }
    }
    if (out.size() < 2) {
        error = "no audio found";
        return false;
    }
    return openSamples(std::move(out));
}

void AudioStream::setSync(uint64_t bytes, SyncProc proc, void* user) {
    std::lock_guard lock(mutex_);
    Sync s{bytes / kBytesPerFrame, proc, user};
    auto at = std::upper_bound(syncs_.begin(), syncs_.end(), s.frame,
                               [](uint64_t f, const Sync& x) { return f < x.frame; });
    size_t index = size_t(at - syncs_.begin());
    syncs_.insert(at, s);
    if (index < nextSync_) ++nextSync_;
    // A sync placed behind the playing position waits for a seek back.
}

size_t AudioStream::syncCount() const {
    std::lock_guard lock(mutex_);
    return syncs_.size();
}

uint64_t AudioStream::positionFramesLocked() const {
    if (!playing_ || chunkFrames_ == 0) return chunkStart_;
    uint64_t elapsed = SDL_GetPerformanceCounter() - chunkCounter_;
    uint64_t frames = static_cast<uint64_t>(double(elapsed) * kRate / double(SDL_GetPerformanceFrequency()));
    return chunkStart_ + std::min(frames, chunkFrames_);
}

uint64_t AudioStream::positionBytes() const {
    std::lock_guard lock(mutex_);
    return positionFramesLocked() * kBytesPerFrame;
}

bool AudioStream::setPosition(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    const uint64_t frame = bytes / kBytesPerFrame;
    if (frame > frames_) return false;
    cursor_ = chunkStart_ = frame;
    chunkFrames_ = 0;
    // Syncs at or after the new position fire again as playback reaches them.
    nextSync_ = size_t(std::lower_bound(syncs_.begin(), syncs_.end(), frame,
                                        [](const Sync& x, uint64_t f) { return x.frame < f; }) -
                       syncs_.begin());
    return true;
}

bool AudioStream::isActive() const {
    std::lock_guard lock(mutex_);
    return playing_ && positionFramesLocked() < frames_;
}

void AudioStream::fill(float* out, int frames) {
    {
        std::lock_guard lock(mutex_);
        uint64_t start = cursor_;
        uint64_t have = playing_ && start < frames_ ? std::min<uint64_t>(frames, frames_ - start) : 0;
        if (have) std::memcpy(out, samples_.data() + start * 2, have * 2 * sizeof(float));
        std::fill(out + have * 2, out + size_t(frames) * 2, 0.0f);
        if (!playing_) return;
        cursor_ = start + have;
        chunkStart_ = start;
        chunkFrames_ = have;
        chunkCounter_ = SDL_GetPerformanceCounter();
        // The syncs this chunk reaches; fired after the lock is released so
        // that their callbacks may copy samples.
        firing_.clear();
        uint64_t end = start + have;
        while (nextSync_ < syncs_.size() && syncs_[nextSync_].frame < end + (end == frames_ ? 1 : 0))
            firing_.push_back(syncs_[nextSync_++]);
    }
    for (const Sync& s : firing_)
        s.proc(s.frame * kBytesPerFrame, s.user);
}

void AudioStream::audioCallback(void* self, uint8_t* stream, int length) {
    static_cast<AudioStream*>(self)->fill(reinterpret_cast<float*>(stream), length / kBytesPerFrame);
}

bool AudioStream::openDevice() {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &AudioStream::audioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};

    silentReason_.clear();
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audioStarted_ = true;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            // No sound card: the dummy driver consumes the stream in real
            // time, so positions and syncs behave as if it were heard.
            silentReason_ = SDL_GetError();
            if (silentReason_.empty()) silentReason_ = "no device opens";
            SDL_AudioQuit();
            if (SDL_AudioInit("dummy") == 0) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
    } else {
        silentReason_ = SDL_GetError();
        if (silentReason_.empty()) silentReason_ = "no audio driver starts";
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audioStarted_ = true;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
    }
    if (device_ == 0) {
        error = std::string("cannot open audio: ") + SDL_GetError();
        silentReason_.clear();
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    return true;
}

bool AudioStream::play() {
    if (frames_ == 0) {
        error = "nothing to play";
        return false;
    }
    if (!device_ && !openDevice()) return false;
    {
        std::lock_guard lock(mutex_);
        playing_ = true;
        chunkFrames_ = 0;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioStream::stop() {
    if (device_) SDL_PauseAudioDevice(device_, 1);
    std::lock_guard lock(mutex_);
    chunkStart_ = positionFramesLocked();
    chunkFrames_ = 0;
    playing_ = false;
}

void AudioStream::free() {
    if (device_) {
        SDL_CloseAudioDevice(device_); // waits for a running callback
        device_ = 0;
    }
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
    std::lock_guard lock(mutex_);
    samples_.clear();
    samples_.shrink_to_fit();
    frames_ = 0;
    syncs_.clear();
    nextSync_ = 0;
    cursor_ = chunkStart_ = chunkFrames_ = 0;
    playing_ = false;
}

uint32_t AudioStream::copyFrames(uint64_t position, float* out, uint32_t frames) const {
    // The samples are written once, before playing, and only read after.
    uint64_t frame = position / kBytesPerFrame;
    if (frame >= frames_) return 0;
    uint64_t n = std::min<uint64_t>(frames, frames_ - frame);
    std::memcpy(out, samples_.data() + frame * 2, n * 2 * sizeof(float));
    return static_cast<uint32_t>(n * kBytesPerFrame);
}

std::vector<uint64_t> sampleSyncPositions(uint64_t lengthBytes) {
    // 20 ms as the single-precision constant it always was, widened.
    const double step = static_cast<double>(0.02f);
    const uint64_t b = AudioStream::seconds2Bytes(step);
    const double count = AudioStream::bytes2Seconds(lengthBytes) * 50.0;
    std::vector<uint64_t> out;
    for (uint32_t i = 0; static_cast<double>(i) < count; ++i) {
        uint64_t p = AudioStream::seconds2Bytes(static_cast<double>(static_cast<float>(i)) * step);
        out.push_back((p / b + 1) * b);
    }
    return out;
}

} // namespace lantern
