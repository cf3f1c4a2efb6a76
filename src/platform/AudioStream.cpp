#include "platform/AudioStream.h"

#include <SDL.h>
#include <dlfcn.h>
#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace lantern {

namespace {

// Chunk handed to the device per callback: about 11.6 ms, so syncs fire
// close to their positions.
constexpr int kDeviceFrames = 512;

// Decoded samples beyond this come from damaged frame data, not music.
constexpr float kDamagedLevel = 8.0f;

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

namespace {

bool startsWith(const unsigned char* data, size_t size, size_t at, const char* magic) {
    const size_t n = std::strlen(magic);
    return at + n <= size && std::memcmp(data + at, magic, n) == 0;
}

// What a file that is not MPEG audio seems to be, from its first bytes;
// empty when it may well be MPEG audio. Only containers whose signature
// cannot start an MPEG stream are named, so an mp3 is never refused here.
std::string sniffOtherFormat(const unsigned char* head, size_t size) {
    size_t at = 0;
    // An ID3v2 tag may stand before anything; judge what follows it.
    if (startsWith(head, size, 0, "ID3") && size >= 10) {
        const size_t tag = (size_t(head[6] & 0x7F) << 21 | size_t(head[7] & 0x7F) << 14 |
                            size_t(head[8] & 0x7F) << 7 | size_t(head[9] & 0x7F)) +
                           10 + ((head[5] & 0x10) ? 10 : 0);
        if (tag + 16 > size) return {};
        at = tag;
    }
    if (startsWith(head, size, at, "OggS")) {
        const size_t end = std::min(size, at + 64);
        auto has = [&](const char* magic) {
            for (size_t i = at; i < end; ++i)
                if (startsWith(head, end, i, magic)) return true;
            return false;
        };
        if (has("\x01vorbis")) return "Ogg Vorbis";
        if (has("OpusHead")) return "Ogg Opus";
        if (has("\x7f"
                "FLAC"))
            return "Ogg FLAC";
        return "an Ogg stream";
    }
    if (startsWith(head, size, at, "fLaC")) return "FLAC";
    if (startsWith(head, size, at, "RIFF") && startsWith(head, size, at + 8, "WAVE")) return "WAV";
    if (startsWith(head, size, at, "FORM") &&
        (startsWith(head, size, at + 8, "AIFF") || startsWith(head, size, at + 8, "AIFC")))
        return "AIFF";
    if (startsWith(head, size, at + 4, "ftyp")) return "MP4 or M4A (AAC)";
    if (startsWith(head, size, at, "MThd")) return "MIDI";
    if (startsWith(head, size, at, "\x89PNG")) return "a PNG image";
    if (at + 2 <= size && head[at] == 0xFF && (head[at + 1] & 0xF6) == 0xF0) return "AAC (ADTS)";
    // Text: printable ASCII or UTF-8 and the usual white space only.
    if (at == 0 && size > 0) {
        bool text = true;
        for (size_t i = 0; i < size && text; ++i)
            text = head[i] >= 0x20 || head[i] == '\n' || head[i] == '\r' || head[i] == '\t';
        if (text) {
            bool ascii = true;
            for (size_t i = 0; i < size && ascii; ++i)
                ascii = head[i] < 0x80;
            if (ascii) return "text";
        }
    }
    return {};
}

// One MPEG audio frame header, as far as finding frames needs it.
struct FrameHeader {
    int version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = 0;   // 1..3
    int rate = 0;    // samples a second
    size_t bytes = 0;
    int samples = 0; // per channel

    bool sameStream(const FrameHeader& o) const {
        return version == o.version && layer == o.layer && rate == o.rate;
    }
};

// The header at data[at], when its four bytes are a valid one (free
// format, whose length no header gives, is not taken).
std::optional<FrameHeader> frameHeaderAt(const unsigned char* data, size_t size, size_t at) {
    if (at + 4 > size) return std::nullopt;
    const unsigned char* h = data + at;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        (h[3] & 3) == 2)
        return std::nullopt;
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    FrameHeader f;
    f.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
    f.layer = 4 - layerBits;
    f.rate = kRates[f.version][rateIndex];
    const long bitrate = kKbps[f.version == 0 ? 0 : 1][f.layer - 1][bitrateIndex] * 1000L;
    if (f.layer == 1) {
        f.bytes = size_t((12 * bitrate / f.rate + padding) * 4);
        f.samples = 384;
    } else {
        const bool half = f.layer == 3 && f.version != 0; // MPEG-2 and 2.5 layer III
        f.bytes = size_t((half ? 72 : 144) * bitrate / f.rate + padding);
        f.samples = half ? 576 : 1152;
    }
    if (f.bytes < 4) return std::nullopt;
    return f;
}

// Metadata that may stand between or after frames: an ID3v2 tag (its
// length), an ID3v1 tag, an APE tag or Lyrics3; 0 when none starts here.
size_t metadataAt(const unsigned char* data, size_t size, size_t at) {
    if (startsWith(data, size, at, "ID3") && at + 10 <= size && data[at + 3] < 0xFF) {
        const unsigned char* h = data + at;
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;
        const size_t length = (size_t(h[6]) << 21 | size_t(h[7]) << 14 | size_t(h[8]) << 7 | size_t(h[9])) +
                              10 + ((h[5] & 0x10) ? 10 : 0);
        return std::min(length, size - at);
    }
    if (startsWith(data, size, at, "TAG") && size - at == 128) return 128;
    if (startsWith(data, size, at, "APETAGEX") || startsWith(data, size, at, "LYRICSBEGIN")) return size - at;
    return 0;
}

std::string clockText(uint64_t frames) {
    char buf[32];
    const double seconds = double(frames) / AudioStream::kRate;
    std::snprintf(buf, sizeof buf, "%d:%04.1f", int(seconds / 60), std::fmod(seconds, 60.0));
    return buf;
}

} // namespace

bool AudioStream::openFile(const std::string& path) {
    free();
    error.clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot open it: " + (ec ? ec.message() : std::string(std::strerror(ENOENT)));
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = "not an MP3 file: it is a directory";
        return false;
    }
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read it: " + ec.message();
        return false;
    }
    if (fileSize == 0) {
        error = "not an MP3 file: it is empty";
        return false;
    }
    std::vector<unsigned char> file;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = std::string("cannot open it: ") + std::strerror(errno);
            return false;
        }
        file.resize(size_t(fileSize));
        in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
        file.resize(size_t(in.gcount()));
        if (in.bad()) {
            error = std::string("cannot read it: ") + std::strerror(errno ? errno : EIO);
            return false;
        }
        const std::string other = sniffOtherFormat(file.data(), std::min<size_t>(file.size(), 1 << 16));
        if (!other.empty()) {
            error = "not an MP3 file: it looks like " + other;
            return false;
        }
    }

#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    Mpg123Handle mh;
    int err = MPG123_OK;
    mh.h = mpg123_new(nullptr, &err);
    if (!mh.h) {
        error = std::string("the MPEG decoder does not start: ") + mpg123_plain_strerror(err);
        return false;
    }
    // Decode to the one format the player works in, whatever the file's:
    // the library resamples (also when the rate changes inside a file made
    // of joined ones) and spreads mono to both channels, and drops the
    // encoder's padding so the music starts at position 0. It is given
    // whole frames found here, so it says nothing on stderr and never
    // hunts for frames itself.
    mpg123_param(mh.h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    mpg123_param(mh.h, MPG123_FORCE_RATE, kRate, 0);
    mpg123_format_none(mh.h);
    if (mpg123_format(mh.h, kRate, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK ||
        mpg123_open_feed(mh.h) != MPG123_OK) {
        error = std::string("the MPEG decoder does not start: ") + mpg123_strerror(mh.h);
        return false;
    }
    std::vector<float> out;

    // Frames are found here: a frame counts where the next one follows it
    // (or the file or its metadata ends), and after anything else (junk, a
    // damaged stretch, zeros) the stream resumes only where three frames
    // follow each other, so headers that junk happens to contain are not
    // played. A frame's rate may differ from the last one's (joined files).
    const unsigned char* data = file.data();
    const size_t size = file.size();
    auto follows = [&](size_t at, const FrameHeader& f) {
        const size_t next = at + f.bytes;
        if (next == size || (next < size && metadataAt(data, size, next))) return true;
        const auto n = frameHeaderAt(data, size, next);
        return n && n->sameStream(f);
    };
    // Three frames in a row from `at` (or fewer that reach the end).
    auto chainAt = [&](size_t at) {
        const auto a = frameHeaderAt(data, size, at);
        if (!a || at + a->bytes > size) return false;
        const size_t second = at + a->bytes;
        const auto b = frameHeaderAt(data, size, second);
        if (!b || !b->sameStream(*a)) return second == size || metadataAt(data, size, second) != 0;
        return second + b->bytes <= size && follows(second, *b);
    };
    struct Gap {
        uint64_t atFrame; // output position
        uint64_t bytes;
    };
    std::vector<Gap> gaps;
    auto decodeFed = [&]() -> bool {
        for (;;) {
            off_t num = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int rc = mpg123_decode_frame(mh.h, &num, &audio, &bytes);
            if (rc == MPG123_NEED_MORE) return true;
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(mh.h, &rate, &channels, &encoding);
                if (rate != kRate || channels != 2 || encoding != MPG123_ENC_FLOAT_32) {
                    error = "the MPEG decoder cannot give float stereo at 44100 Hz";
                    return false;
                }
                continue;
            }
            if (rc != MPG123_OK) return true; // a frame it cannot decode gives no samples
            const float* samples = reinterpret_cast<const float*>(audio);
            const size_t n = bytes / sizeof(float);
            // A frame whose data was damaged can decode to any values; no
            // music comes near these, so the frame plays as silence.
            bool wild = false;
            for (size_t i = 0; i < n && !wild; ++i)
                wild = !(std::fabs(samples[i]) <= kDamagedLevel);
            if (wild)
                out.insert(out.end(), n, 0.0f);
            else
                out.insert(out.end(), samples, samples + n);
        }
    };

    size_t at = metadataAt(data, size, 0);
    size_t trailing = 0;
    std::optional<FrameHeader> last; // the last frame fed
    size_t lastEnd = 0;
    bool any = false;
    while (at < size) {
        if (size_t meta = metadataAt(data, size, at)) {
            at += meta;
            continue;
        }
        auto f = frameHeaderAt(data, size, at);
        // Right after the last frame, the same stream goes on (its last
        // frame before damage included) or a new one starts; anywhere else
        // only a chain of frames resumes it.
        const bool contiguous = any && at == lastEnd;
        const bool take = f && at + f->bytes <= size &&
                          ((contiguous && (f->sameStream(*last) || follows(at, *f))) || chainAt(at));
        if (!take) {
            // Skipped bytes: on to where the stream resumes.
            size_t next = at + 1;
            while (next < size && !metadataAt(data, size, next) && !chainAt(next))
                ++next;
            if (next >= size) {
                trailing = size - at;
                break;
            }
            if (!any) {
                gaps.push_back({0, next - at}); // junk before the music
            } else {
                // Silence for as many frames as the skipped bytes would
                // hold keeps the music after the damage in time.
                const uint64_t skipped = next - at;
                const uint64_t frames = last ? skipped / last->bytes : 0;
                const uint64_t silent =
                    last ? frames * uint64_t(last->samples) * kRate / uint64_t(last->rate) : 0;
                gaps.push_back({out.size() / 2, skipped});
                out.insert(out.end(), size_t(silent) * 2, 0.0f);
                // A fresh decoder: frames after the gap must not take the
                // bits they refer back to from frames before it.
                mpg123_close(mh.h);
                if (mpg123_open_feed(mh.h) != MPG123_OK) {
                    error = std::string("the MPEG decoder failed: ") + mpg123_strerror(mh.h);
                    return false;
                }
            }
            at = next;
            continue;
        }
        if (!any) {
            // The first frame's bit rate tells about how long the music is,
            // which spares regrowing ~80 MB of samples for a long track.
            const double frames = double(size - at) / double(f->bytes);
            out.reserve(size_t(frames * f->samples * kRate / f->rate * 2 * 1.05) + 8192);
        }
        if (mpg123_feed(mh.h, data + at, f->bytes) != MPG123_OK || !decodeFed()) {
            if (error.empty()) error = std::string("the MPEG decoder failed: ") + mpg123_strerror(mh.h);
            return false;
        }
        last = f;
        any = true;
        at += f->bytes;
        lastEnd = at;
    }
    if (!any || out.size() < 2) {
        error = "not an MP3 file: no MPEG audio frames in it";
        return false;
    }
    if (!gaps.empty() || trailing) {
        std::string what;
        if (!gaps.empty()) {
            uint64_t total = 0;
            for (const Gap& g : gaps)
                total += g.bytes;
            what = "skipped " + std::to_string(total) + " bytes that are not MPEG audio at ";
            for (size_t i = 0; i < gaps.size() && i < 3; ++i)
                what += (i ? ", " : "") + clockText(gaps[i].atFrame);
            if (gaps.size() > 3) what += " and " + std::to_string(gaps.size() - 3) + " more places";
        }
        if (trailing)
            what += (what.empty() ? "skipped " : " and ") + std::to_string(trailing) +
                    " bytes after the last frame";
        std::fprintf(stderr, "lantern: warning: %s: %s; the rest plays\n", path.c_str(), what.c_str());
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
