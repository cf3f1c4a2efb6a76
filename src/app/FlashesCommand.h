#pragma once
// `lantern flashes FILE`: renders a demo without a display, as `lantern
// render` does, and checks every frame for general and red flashes
// (app/FlashAnalysis.h). Prints the seconds with more than three flashes
// in one second as a table, or as JSON with --json; exits 1 when there is
// one.

#include <optional>
#include <string>
#include <vector>

namespace lantern {

struct FlashesOptions {
    std::string file;
    std::string music; // empty: the soundtrack beside FILE, when there is one
    bool noMusic = false;
    // Every frame of a 60 Hz display: a flash may last one or two of them.
    double fps = 60;
    // The rules are about shares of the picture, which a small one measures
    // as well as a large one, at a fraction of the rendering cost.
    int32_t width = 320, height = 180;
    double from = 0;
    std::optional<double> to; // default: the music's end, else the last clip's
    std::string json;         // a file for the JSON report; "-" for stdout
    // The setup dialog's quality 0-4, which sizes a demo's own targets;
    // default: the player's.
    std::optional<int32_t> quality;
};

extern const char* const kFlashesUsage;

// Parses the arguments after "flashes". False with `error` set for a usage
// error; `help` is set for --help.
bool parseFlashesArguments(const std::vector<std::string>& args, FlashesOptions& options, bool& help,
                           std::string& error);

int runFlashesCommand(const std::vector<std::string>& args);

} // namespace lantern
