#pragma once
// `lantern profile FILE`: draws frames without a display, with the
// player's frame code, and reports per operator the CPU time of its
// update and render (or draw) and the GL time of what it drew, costliest
// first, as a table or as JSON.

#include <optional>
#include <string>
#include <vector>

#include "app/OperatorProfile.h"

namespace lantern {

struct ProfileOptions {
    std::string file;
    std::optional<double> at; // one frame; the default is the frame at 0
    std::optional<double> from, to;
    double fps = 60;
    int32_t width = 1280, height = 720;
    bool json = false;
    size_t top = 20; // rows of the table; 0: all
    int32_t quality = 2;
    // None: synchronised on a software rasteriser or without timer
    // queries, timer queries otherwise.
    std::optional<ProfileTiming> timing;
    bool verbose = false;
};

extern const char* const kProfileUsage;

// False with `error` set for a usage error; `help` is set for --help.
bool parseProfileArguments(const std::vector<std::string>& args, ProfileOptions& options, bool& help,
                           std::string& error);

int runProfileCommand(const std::vector<std::string>& args);

} // namespace lantern
