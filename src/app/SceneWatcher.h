#pragma once
// Live editing: the files a scene text consists of (the text and every
// image, mesh or text file it names beside it), and replacing a running
// demo by a fresh compile of its text between two frames. A text that
// does not compile leaves the running demo alone.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loader/SceneLoader.h"
#include "platform/FileWatch.h"

namespace lantern {

// The scene text itself, then every file in its folder that one of its
// values names (PNG and OBJ files, text files read by operators), in the
// order they appear. Names that are not files there are skipped; a text
// that does not parse gives the text alone.
std::vector<std::filesystem::path> filesOfScene(const std::filesystem::path& scenePath);

struct ReloadOutcome {
    bool reloaded = false;
    double milliseconds = 0;
    std::string message; // the compiler's or loader's error when not reloaded
};

// Compiles the scene in memory; when it compiles, the old demo's operators
// and GL objects are released (call on the GL thread with the context
// current) and the new demo takes its place. Should the new one fail to
// load after all, the bytes of the last good load (`lastGood`, updated on
// success) are loaded again, so a demo is always there.
ReloadOutcome reloadDemo(const std::string& scenePath, std::unique_ptr<Demo>& demo,
                         const LoadOptions& options, std::vector<uint8_t>& lastGood);

// The player's side: watches the files of a scene and says when to reload.
class SceneWatcher {
  public:
    explicit SceneWatcher(std::string scenePath, bool polling = false);
    // True when a file changed since the last call; then the list of
    // files is taken anew (an edit may name other assets).
    bool changed();
    const std::vector<std::filesystem::path>& files() const { return files_; }
    bool usesInotify() const { return watch_.usesInotify(); }

  private:
    std::string scenePath_;
    bool polling_;
    std::vector<std::filesystem::path> files_;
    FileWatch watch_;
};

} // namespace lantern
