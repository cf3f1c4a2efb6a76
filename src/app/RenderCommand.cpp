#include "app/RenderCommand.h"

#include "app/ArgumentParsing.h"

#include <SDL.h>
#include <GL/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Operators/Array/ArrayOperator.h"
#include "Operators/Array/AudioWindow.h"
#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "Operators/Render/RenderReadback.h"
#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/Frame.h"
#include "app/SceneInput.h"
#include "authoring/SceneCompiler.h"
#include "glsl/GlEntryPoints.h"
#include "core/DemoContext.h"
#include "scenefile/SceneLoader.h"

extern char** environ;

namespace lantern {

namespace {

const char* kRenderUsage =
    "usage: lantern render FILE --out PATH [--fps N] [--size WxH] [--from S] [--to S]\n"
    "                      [--at S] [--music F | --no-music]\n"
    "\n"
    "Renders a demo without a display, frame by frame, with the player's own frame code.\n"
    "\n"
    "  FILE        a data.bin, scene text (.yaml), or a folder holding one\n"
    "  --out PATH  frames.mp4 or .mkv: a video with the soundtrack (needs ffmpeg);\n"
    "              frames/%05d.png: one PNG per frame, numbered from 0;\n"
    "              frame.png with --at: one PNG\n"
    "  --fps N     frames per second (default 60)\n"
    "  --size WxH  picture size (default 1280x720)\n"
    "  --from S    first frame's time in seconds (default 0)\n"
    "  --to S      end time (default: the end of the music, else of the last clip)\n"
    "  --at S      render only the frame at S seconds\n"
    "  --music F   the soundtrack (default: tamblor_-_quisset.mp3 beside FILE)\n"
    "  --no-music  no soundtrack: silent video, no sample windows\n";

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Where the first frame-number field starts and ends; npos when none.
std::pair<size_t, size_t> findFramePattern(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        if (i + 1 < path.size() && path[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        if (j < path.size() && path[j] == 'd' && j - i - 1 <= 2) return {i, j + 1};
    }
    return {std::string::npos, std::string::npos};
}

std::string formatSeconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

} // namespace

bool parseRenderArguments(const std::vector<std::string>& args, RenderOptions& options, bool& help,
                          std::string& error) {
    help = false;
    bool haveFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto seconds = [&](double& out) {
            std::string v;
            if (!value(v)) return false;
            if (!parseFiniteNumber(v, out) || out < 0) {
                error = a + " wants seconds from 0 on, not '" + v + "'";
                return false;
            }
            return true;
        };
        std::string v;
        double d;
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (a == "--out" || a == "-o") {
            if (!value(options.out)) return false;
            if (options.out.empty()) {
                error = "--out needs a file name";
                return false;
            }
        } else if (a == "--fps") {
            if (!value(v)) return false;
            if (!parseFiniteNumber(v, options.fps) || options.fps <= 0 || options.fps > 1000) {
                error = "--fps wants frames per second above 0 and up to 1000, not '" + v + "'";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, options.width, options.height)) {
                error = "--size wants WxH, for example 1280x720, not '" + v + "'";
                return false;
            }
        } else if (a == "--from") {
            if (!seconds(options.from)) return false;
        } else if (a == "--to") {
            if (!seconds(d)) return false;
            options.to = d;
        } else if (a == "--at") {
            if (!seconds(d)) return false;
            options.at = d;
        } else if (a == "--music") {
            if (!value(options.music)) return false;
        } else if (a == "--no-music") {
            options.noMusic = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (!haveFile) {
            options.file = a;
            haveFile = true;
        } else {
            error = "more than one FILE: '" + a + "'";
            return false;
        }
    }
    if (!haveFile) {
        error = "which demo? give FILE";
        return false;
    }
    if (options.out.empty()) {
        error = "where to? give --out PATH";
        return false;
    }
    if (options.noMusic && !options.music.empty()) {
        error = "--music and --no-music exclude each other";
        return false;
    }
    if (options.to && *options.to <= options.from) {
        error = "--to must lie after --from";
        return false;
    }
    return true;
}

bool classifyRenderOutput(const RenderOptions& options, RenderOutputKind& kind, std::string& error) {
    const std::string ext = lowerExtension(options.out);
    const bool video = ext == ".mp4" || ext == ".mkv";
    if (options.at) {
        if (video || hasFramePattern(options.out)) {
            error = "--at renders one frame: give a PNG path without a frame number";
            return false;
        }
        kind = RenderOutputKind::Png;
        return true;
    }
    if (video) {
        kind = RenderOutputKind::Video;
        return true;
    }
    if (hasFramePattern(options.out)) {
        kind = RenderOutputKind::PngSequence;
        return true;
    }
    error = "--out " + options.out +
            ": a video wants .mp4 or .mkv, a PNG sequence a frame number such as frames/%05d.png, "
            "and one PNG needs --at";
    return false;
}

bool hasFramePattern(const std::string& path) { return findFramePattern(path).first != std::string::npos; }

std::string framePath(const std::string& pattern, int64_t frame) {
    auto [start, end] = findFramePattern(pattern);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i == start) {
            int width = end - start > 2 ? std::atoi(pattern.substr(start + 1, end - start - 2).c_str()) : 0;
            std::string digits = std::to_string(frame);
            if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
            out += digits;
            i = end - 1;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

int64_t renderFrameCount(double from, double to, double fps) {
    if (!(to > from) || !(fps > 0)) return 0;
    // A hair of tolerance so that 2.0 s at 60 fps is 120 frames, not 121.
    return int64_t(std::ceil((to - from) * fps - 1e-9));
}

float renderFrameTime(double from, int64_t i, double fps) { return static_cast<float>(from + double(i) / fps); }

std::string resolveSceneFile(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec)) return file;
    const std::filesystem::path folder(file);
    if (std::filesystem::exists(folder / "data.bin", ec)) return (folder / "data.bin").string();
    std::vector<std::filesystem::path> texts;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && isSceneTextPath(entry.path())) texts.push_back(entry.path());
    // Several texts are ambiguous: readSceneInput then reports the missing
    // data.bin, which names the folder.
    return texts.size() == 1 ? texts.front().string() : file;
}

std::vector<std::string> ffmpegArguments(const std::string& program, const RenderOptions& options,
                                         const std::string& audioPath) {
    char fps[32];
    if (options.fps == std::floor(options.fps))
        std::snprintf(fps, sizeof fps, "%.0f", options.fps);
    else
        std::snprintf(fps, sizeof fps, "%.9g", options.fps);
    const bool mp4 = lowerExtension(options.out) == ".mp4";
    std::vector<std::string> a = {program, "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pixel_format", "rgba",
                                  "-video_size", std::to_string(options.width) + "x" + std::to_string(options.height),
                                  "-framerate", fps, "-i", "pipe:0"};
    if (!audioPath.empty()) {
        a.insert(a.end(), {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", "file:" + audioPath});
        a.insert(a.end(), {"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    }
    // yuv420p plays everywhere; H.264 wants even sizes for it.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-vf",
                       "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
    if (mp4) a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
    else a.insert(a.end(), {"-f", "matroska"});
    a.push_back("file:" + options.out);
    return a;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// --- OfflineRenderer ---

OfflineRenderer::OfflineRenderer() = default;
OfflineRenderer::~OfflineRenderer() { close(); }

void OfflineRenderer::close() {
    if (demo_ || window_.isOpen()) {
        demo_.reset();
        releaseRenderResources();
    }
    stream_.free();
    window_.destroy();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    audioTarget_ = nullptr;
}

bool OfflineRenderer::openMusic(const RenderOptions& options, const std::string& scenePath, std::string& error) {
    haveMusic_ = false;
    if (options.noMusic) return true;
    std::string path = options.music;
    const bool chosen = !path.empty();
    if (!chosen) {
        path = (std::filesystem::path(scenePath).parent_path() / kSoundtrackName).string();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return true; // a demo without music
    }
    if (!stream_.openFile(path)) {
        error = path + ": cannot read the soundtrack: " + stream_.error;
        return false;
    }
    haveMusic_ = true;
    musicPath_ = path;
    syncs_ = sampleSyncPositions(stream_.lengthBytes());
    return true;
}

bool OfflineRenderer::open(const RenderOptions& options, std::string& error) {
    close();
    width_ = options.width;
    height_ = options.height;
    const std::string scenePath = resolveSceneFile(options.file);
    // Decoded first: a bad soundtrack is reported before anything slow.
    if (!openMusic(options, scenePath, error)) return false;

    // Headless whatever the environment says: the same pixels everywhere.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL's offscreen video driver: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    DisplaySettings settings = defaultDisplaySettings();
    settings.width = width_;
    settings.height = height_;
    settings.fullScreen = false;
    settings.aspectRatio = float(width_) / float(height_);
    demoContext().setResolution(width_, height_);
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    // A single-sampled window: on a software rasteriser a multisampled
    // one costs about 1.6 times the frame time, and the demo's own
    // render targets keep the sampling they ask for.
    config.sampleAttempts = {};
    if (!window_.create(settings, config)) {
        error = "cannot make an offscreen GL context: " + window_.error;
        return false;
    }
    std::vector<std::string> missing =
        loadGlEntryPoints([](const char* name) { return SDL_GL_GetProcAddress(name); }, readGlStrings());
    if (!missing.empty()) {
        error = missingEntryPointsMessage(missing);
        return false;
    }
    GLint vertexUnits = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    if (vertexUnits <= 0) {
        error = kVertexTextureMessage;
        return false;
    }

    std::string path = scenePath;
    try {
        SceneInput input = readSceneInput(scenePath);
        path = input.path;
        LoadOptions load;
        load.settings = settings;
        demo_ = loadDemo(input.compressed, load);
    } catch (const std::exception& e) {
        error = describeError(path, e);
        return false;
    }
    audioTarget_ = dynamic_cast<ArrayOperator*>(demo_->audioTarget);
    appliedSync_ = -1;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    beginFrameLoop();
    return true;
}

double OfflineRenderer::defaultEnd() const {
    double end = 0;
    if (haveMusic_) {
        end = AudioStream::bytes2Seconds(stream_.lengthBytes());
    } else {
        for (const Track& track : demoContext().tracks)
            for (const auto& clip : track.clips) end = std::max(end, double(clip->end));
    }
    return std::min(end, double(kEndSeconds));
}

void OfflineRenderer::applyAudioWindow(float t) {
    if (!haveMusic_ || !audioTarget_) return;
    const uint64_t now = AudioStream::seconds2Bytes(t);
    // The last sync the music has passed by t; syncs at equal positions
    // deliver the same window.
    const int64_t last = int64_t(std::upper_bound(syncs_.begin(), syncs_.end(), now) - syncs_.begin()) - 1;
    if (last < 0 || last == appliedSync_) return;
    appliedSync_ = last;
    const int32_t n = audioTarget_->getCount();
    if (n <= 0) return;
    samples_.resize(size_t(n) * 2);
    uint32_t bytes = stream_.copyFrames(syncs_[size_t(last)], samples_.data(), uint32_t(n));
    // Near the end fewer frames exist: the receiver keeps its last window.
    if (bytes / AudioStream::kBytesPerFrame < uint32_t(n)) return;
    receiveAudioWindow(*audioTarget_, samples_);
}

const std::vector<uint8_t>& OfflineRenderer::renderFrame(float t) {
    applyAudioWindow(t);
    drawFrame(t);
    readFramebuffer(width_, height_, pixels_);
    return pixels_;
}

// --- output ---

namespace {

bool writeFramePng(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& path,
                   std::string& error) {
    Bitmap bitmap(w, h);
    std::memcpy(bitmap.bytes(), rgba.data(), rgba.size());
    if (!writePngFile(bitmap, path, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// A temporary file that goes away with this object.
class TempFile {
public:
    bool create(std::string& error) {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && *dir ? dir : "/tmp") + "/lantern-render-XXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        fd_ = mkstemp(buffer.data());
        if (fd_ < 0) {
            error = "cannot make a temporary file in " + name + ": " + std::strerror(errno);
            return false;
        }
        path_ = buffer.data();
        return true;
    }
    bool write(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The ffmpeg child with a pipe to its standard input.
class FfmpegProcess {
public:
    bool start(const std::vector<std::string>& args, std::string& error) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // An argument vector, no shell: nothing in a path is interpreted.
        int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            error = "cannot start " + args[0] + ": " + std::strerror(rc);
            return false;
        }
        fd_ = fds[1];
        return true;
    }
    bool write(const uint8_t* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    // Closes the pipe and waits; the exit status, or -1 for a signal.
    int finish() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ <= 0) return -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~FfmpegProcess() { finish(); }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Ignores SIGPIPE while it lives: a dying ffmpeg must end in an error
// message, not in a silent kill.
class IgnoreSigpipe {
public:
    IgnoreSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoreSigpipe() { std::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int);
};

class Progress {
public:
    Progress(int64_t total) : total_(total), start_(Clock::now()), last_(start_) {
        enabled_ = isatty(STDERR_FILENO) && total > 1;
    }
    void frameDone(int64_t done) {
        if (!enabled_) return;
        auto now = Clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        double elapsed = std::chrono::duration<double>(now - start_).count();
        double fps = elapsed > 0 ? double(done) / elapsed : 0;
        double left = fps > 0 ? double(total_ - done) / fps : 0;
        std::fprintf(stderr, "\rframe %lld/%lld  %.1f fps  %.0f s left   ", (long long)done, (long long)total_, fps,
                     left);
        if (done == total_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    Clock::time_point start_, last_;
    bool enabled_ = false;
};

int fail(const std::string& message) {
    printError("render: " + message);
    return kExitBadInput;
}

} // namespace

int runRenderCommand(const std::vector<std::string>& args) {
    RenderOptions options;
    bool help = false;
    std::string error;
    RenderOutputKind kind = RenderOutputKind::Png;
    if (!parseRenderArguments(args, options, help, error) ||
        (!help && !classifyRenderOutput(options, kind, error))) {
        printError("render: " + error);
        std::fputs(kRenderUsage, stderr);
        return kExitUsage;
    }
    if (help) {
        std::fputs(kRenderUsage, stdout);
        return kExitOk;
    }
    std::string ffmpeg;
    if (kind == RenderOutputKind::Video) {
        ffmpeg = findProgram("ffmpeg");
        if (ffmpeg.empty())
            return fail("a video needs the ffmpeg program, which is not on PATH; install the Debian package "
                        "'ffmpeg' (sudo apt-get install ffmpeg), or render PNG frames with --out frames/%05d.png");
    }

    OfflineRenderer renderer;
    if (!renderer.open(options, error)) return fail(error);

    if (kind == RenderOutputKind::Png) {
        const auto& frame = renderer.renderFrame(static_cast<float>(*options.at));
        if (!writeFramePng(frame, options.width, options.height, options.out, error)) return fail(error);
        std::printf("lantern: wrote %s (the frame at %s s)\n", options.out.c_str(), formatSeconds(*options.at).c_str());
        return kExitOk;
    }

    const double to = options.to ? *options.to : renderer.defaultEnd();
    const int64_t frames = renderFrameCount(options.from, to, options.fps);
    if (frames <= 0)
        return fail("nothing to render between " + formatSeconds(options.from) + " s and " + formatSeconds(to) +
                    " s; give --to");

    Progress progress(frames);
    if (kind == RenderOutputKind::PngSequence) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(framePath(options.out, 0)).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        for (int64_t i = 0; i < frames; ++i) {
            const auto& frame = renderer.renderFrame(renderFrameTime(options.from, i, options.fps));
            if (!writeFramePng(frame, options.width, options.height, framePath(options.out, i), error))
                return fail(error);
            progress.frameDone(i + 1);
        }
        std::printf("lantern: wrote %lld frames to %s\n", (long long)frames, options.out.c_str());
        return kExitOk;
    }

    // Video: the soundtrack's samples for the rendered span, as raw floats.
    TempFile audio;
    if (renderer.hasMusic()) {
        if (!audio.create(error)) return fail(error);
        const uint64_t first = AudioStream::seconds2Bytes(options.from);
        const uint64_t last = std::min(AudioStream::seconds2Bytes(to), renderer.stream().lengthBytes());
        const auto& samples = renderer.stream().samples();
        if (last > first && !audio.write(samples.data() + first / sizeof(float), size_t(last - first)))
            return fail("cannot write the soundtrack's samples to " + audio.path());
    }
    IgnoreSigpipe ignore;
    FfmpegProcess process;
    if (!process.start(ffmpegArguments(ffmpeg, options, audio.path()), error)) return fail(error);
    for (int64_t i = 0; i < frames; ++i) {
        const auto& frame = renderer.renderFrame(renderFrameTime(options.from, i, options.fps));
        if (!process.write(frame.data(), frame.size())) {
            int status = process.finish();
            return fail("ffmpeg stopped taking frames (exit status " + std::to_string(status) + ")");
        }
        progress.frameDone(i + 1);
    }
    int status = process.finish();
    if (status != 0) return fail("ffmpeg failed (exit status " + std::to_string(status) + ")");
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(options.out, ec);
    std::printf("lantern: wrote %s (%lld frames, %.2f s of demo%s) in %.1f s\n", where.string().c_str(),
                (long long)frames, double(frames) / options.fps, renderer.hasMusic() ? " with sound" : ", silent",
                progress.seconds());
    return kExitOk;
}

EvalResult evalRender(Operator& op, const EvalRequest& request) {
    auto* render = dynamic_cast<RenderOperator*>(&op);
    if (!render) return EvalResult::NotMine;
    if (request.outPath.empty()) {
        std::fprintf(stderr, "lantern: eval: a render result is written as a PNG: give --out FILE.png\n");
        return EvalResult::Failed;
    }
    const Vector2Int screen{demoContext().width(), demoContext().height()};
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Lives until the process ends: the operators delete their GL objects
    // when the demo goes, after this returns, and need the context then.
    static DemoWindow window;
    DisplaySettings settings = defaultDisplaySettings();
    settings.width = screen.x;
    settings.height = screen.y;
    settings.fullScreen = false;
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    if (!window.create(settings, config)) {
        std::fprintf(stderr, "lantern: eval: cannot make an offscreen GL context: %s\n", window.error.c_str());
        return EvalResult::Failed;
    }
    std::vector<std::string> missing =
        loadGlEntryPoints([](const char* name) { return SDL_GL_GetProcAddress(name); }, readGlStrings());
    if (!missing.empty()) {
        std::fprintf(stderr, "lantern: eval: %s", missingEntryPointsMessage(missing).c_str());
        return EvalResult::Failed;
    }
    Bitmap output = readRenderOutput(*render, screen);
    // The operators' own GL objects go with the demo, after this returns;
    // the pool's go now, while the context exists.
    releaseRenderResources();
    std::string error;
    if (output.empty() || !writePngFile(output, request.outPath, error)) {
        std::fprintf(stderr, "lantern: %s: %s\n", request.outPath.c_str(),
                     output.empty() ? "the operator has no picture to write" : error.c_str());
        return EvalResult::Failed;
    }
    std::fprintf(request.out, "render %d x %d -> %s\n", output.width(), output.height(), request.outPath.c_str());
    return EvalResult::Done;
}

} // namespace lantern
