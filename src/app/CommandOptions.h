#pragma once
// The options `play`, `render` and `profile` share, each defined once: its
// name, whether it takes a value, what values it accepts and the message
// for one it does not. A command lists the rows it takes, bound to its own
// option fields, and one parser reads the arguments through them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lantern {

struct CommandOption {
    std::string name;
    std::string alias;      // a second spelling ("-o"), or empty
    bool takesValue = true; // false: a switch
    // Reads the value (empty for a switch) into the command's options;
    // false with `error` set for a value it does not accept.
    std::function<bool(const std::string& value, std::string& error)> apply;
};

// The rows, bound to where each writes.
CommandOption sizeOption(int32_t& width, int32_t& height);         // --size WxH
CommandOption fpsOption(double& fps);                              // --fps N
CommandOption secondsOption(const std::string& name, double& out); // S >= 0
CommandOption secondsOption(const std::string& name, std::optional<double>& out);
CommandOption musicOption(std::string& path);                   // --music F
CommandOption switchOption(const std::string& name, bool& out); // sets out
CommandOption qualityOption(int32_t& quality);                  // --quality 0-4
CommandOption samplesOption(int32_t& samples);                  // --samples 0|2|4
CommandOption aspectOption(float& aspectRatio);                 // --aspect W:H or a number

// "W:H" with whole sides from 1 (the single-precision quotient, as the
// setup dialog computes it: 16:9 is 1.7777778), or a positive number.
bool parseAspect(const std::string& text, float& out);

// The checks of a command line's options together, in the commands' words:
// --music with --no-music, and a --to not after --from. False with `error`.
bool checkMusicChoice(const std::string& music, bool noMusic, std::string& error);
bool checkSpan(double from, const std::optional<double>& to, std::string& error);

// Reads `args` through the rows: --help or -h sets `help` and stops; any
// other argument goes to the command's one FILE (see takeFileArgument).
// `matched` counts the options read. False with `error` set.
bool parseCommandOptions(const std::vector<std::string>& args, const std::vector<CommandOption>& rows,
                         std::string& file, bool& haveFile, bool& help, std::string& error,
                         int* matched = nullptr);

} // namespace lantern
