#pragma once
// The soundtrack: decoded whole at open (libmpg123) into float stereo at
// 44.1 kHz and played through SDL2 audio. Positions are byte offsets into
// that decoded stream (8 bytes per stereo frame) and convert to seconds.
// Position syncs call back, on the audio thread, when playback reaches
// their byte position. When no audio device opens, SDL's dummy driver
// plays the stream silently in real time, so the clock and the syncs keep
// running on machines without sound.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lantern {

class AudioStream {
  public:
    static constexpr int kRate = 44100;
    static constexpr int kBytesPerFrame = 8; // two 32-bit floats

    // Runs on the audio thread with the sync's byte position; it may call
    // copyFrames but must not touch anything the main thread uses unlocked.
    using SyncProc = void (*)(uint64_t position, void* user);

    AudioStream() = default;
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Decodes an mp3 (or other MPEG audio) file as far as it goes. Other
    // rates, also rates that change inside the file (joined files), are
    // resampled and mono is doubled to stereo. Junk between frames (a
    // damaged download, zeros) is skipped whatever its length, leaving as
    // much silence as the frames it could have held, and said in one
    // warning line on stderr that names the file; metadata tags are passed
    // over silently. Free-format streams (no bit rate in their headers) are
    // not read. False, with `error` set in the player's words ("not an MP3
    // file: it looks like Ogg Vorbis"), when the file cannot be read or
    // holds no MPEG audio.
    bool openFile(const std::string& path);
    // Takes interleaved stereo samples at 44.1 kHz as they are.
    bool openSamples(std::vector<float> interleaved);

    // Seconds to a byte position, rounded down to a whole frame (negative
    // times give 0); and back.
    static uint64_t seconds2Bytes(double seconds);
    static double bytes2Seconds(uint64_t bytes);

    uint64_t lengthBytes() const { return frames_ * kBytesPerFrame; }
    // The playing position, advancing smoothly between audio callbacks.
    uint64_t positionBytes() const;
    // Seeks. A position past the end is refused (false) and the music
    // plays on where it was, as a music library's failed seek leaves it.
    bool setPosition(uint64_t bytes);
    // Syncs at equal positions fire in the order they were placed.
    void setSync(uint64_t bytes, SyncProc proc, void* user);
    size_t syncCount() const;

    // Opens the audio device (or the dummy driver) and starts playing.
    bool play();
    // True from play() until the position reaches the end or stop().
    bool isActive() const;
    void stop();
    // Closes the device and drops the samples and syncs.
    void free();

    // Copies up to `frames` stereo frames (left first) starting at a byte
    // position; returns the number of bytes delivered.
    uint32_t copyFrames(uint64_t position, float* out, uint32_t frames) const;
    // The same at the current playing position.
    uint32_t getData(float* out, uint32_t frames) const { return copyFrames(positionBytes(), out, frames); }

    const std::vector<float>& samples() const { return samples_; }
    // The SDL audio driver in use ("dummy" on machines without sound).
    const std::string& driverName() const { return driver_; }
    // Set when no audio device opened and the dummy driver took over: why
    // the device failed (empty otherwise, also when the dummy driver was
    // asked for).
    const std::string& silentReason() const { return silentReason_; }

    std::string error;

  private:
    struct Sync {
        uint64_t frame;
        SyncProc proc;
        void* user;
    };
    static void audioCallback(void* self, uint8_t* stream, int length);
    void fill(float* out, int frames);
    uint64_t positionFramesLocked() const;
    bool openDevice();

    std::vector<float> samples_;
    uint64_t frames_ = 0;

    mutable std::mutex mutex_;
    std::vector<Sync> syncs_;   // sorted by frame
    size_t nextSync_ = 0;       // first sync not yet reached
    uint64_t cursor_ = 0;       // next frame handed to the device
    uint64_t chunkStart_ = 0;   // first frame of the last chunk handed over
    uint64_t chunkFrames_ = 0;  // its frames of music
    uint64_t chunkCounter_ = 0; // performance counter when it was handed over
    bool playing_ = false;
    std::vector<Sync> firing_; // audio thread only

    uint32_t device_ = 0;
    bool audioStarted_ = false;
    std::string driver_;
    std::string silentReason_;
};

// The byte positions of the sample syncs for a stream of the given length:
// one every 20 ms of music, each on a whole multiple of the 20 ms byte step
// (two consecutive ones may share a multiple).
std::vector<uint64_t> sampleSyncPositions(uint64_t lengthBytes);

} // namespace lantern
