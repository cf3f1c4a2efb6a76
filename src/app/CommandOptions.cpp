/*
 * Turns a command's arguments into values in its own option fields. Each factory returns a row
 * whose lambda holds references to the caller's variables, so those variables must outlive the
 * rows. parseCommandOptions finds the row for each argument and runs its apply, which checks the
 * text and either stores the result or writes the error. The checks at the end compare options
 * with each other, so they belong after parsing has succeeded.
 */
#include "app/CommandOptions.h"

#include "app/ArgumentParsing.h"

namespace lantern {

namespace {

CommandOption valued(const std::string& name,
                     std::function<bool(const std::string& value, std::string& error)> apply) {
    return CommandOption{name, "", true, std::move(apply)};
}

// The number is parsed straight into out before the range test, so after a false return out may
// already hold a refused value such as -1.
bool readSeconds(const std::string& name, const std::string& v, double& out, std::string& error) {
    if (!parseFiniteNumber(v, out) || out < 0) {
        error = name + " wants seconds from 0 on, not '" + v + "'";
        return false;
    }
    return true;
}

} // namespace

bool parseAspect(const std::string& text, float& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        double v;
        if (!parseFiniteNumber(text, v) || v <= 0) return false;
        out = float(v);
        return true;
    }
    long a, b;
    // Both sides must be at least 1, which also rules out a zero divisor: 4:3 gives about 1.3333,
    // while 4:0 returns false and leaves out as it was.
    if (!parseInteger(text.substr(0, colon), a) || !parseInteger(text.substr(colon + 1), b) || a < 1 || b < 1)
        return false;
    out = float(a) / float(b);
    return true;
}

CommandOption sizeOption(int32_t& width, int32_t& height) {
    return valued("--size", [&width, &height](const std::string& v, std::string& error) {
        if (parseSize(v, width, height)) return true;
        error = "--size wants WxH, for example 1280x720, not '" + v + "'";
        return false;
    });
}

CommandOption fpsOption(double& fps) {
    return valued("--fps", [&fps](const std::string& v, std::string& error) {
        if (parseFiniteNumber(v, fps) && fps > 0 && fps <= 1000) return true;
        error = "--fps wants frames per second above 0 and up to 1000, not '" + v + "'";
        return false;
    });
}

CommandOption secondsOption(const std::string& name, double& out) {
    // The name is captured by copy because the row is used after this function's parameter may be
    // gone; only out stays a reference.
    return valued(name, [name, &out](const std::string& v, std::string& error) {
        return readSeconds(name, v, out, error);
    });
}

CommandOption secondsOption(const std::string& name, std::optional<double>& out) {
    return valued(name, [name, &out](const std::string& v, std::string& error) {
        // A local takes the parse so that the optional stays empty, or keeps its earlier value,
        // unless the new one is accepted.
        double d;
        if (!readSeconds(name, v, d, error)) return false;
        out = d;
        return true;
    });
}

CommandOption musicOption(std::string& path) {
    return valued("--music", [&path](const std::string& v, std::string&) {
        path = v;
        return true;
    });
}

CommandOption switchOption(const std::string& name, bool& out) {
    return CommandOption{name, "", false, [&out](const std::string&, std::string&) {
                             out = true;
                             return true;
                         }};
}

CommandOption qualityOption(int32_t& quality) {
    return valued("--quality", [&quality](const std::string& v, std::string& error) {
        long q;
        if (!parseInteger(v, q) || q < 0 || q > 4) {
            error = "--quality wants 0 to 4, not '" + v + "'";
            return false;
        }
        // The range is tested on the long before narrowing. With a 64-bit long, 4294967298 would
        // otherwise wrap to 2 and pass as a valid level.
        quality = int32_t(q);
        return true;
    });
}

CommandOption samplesOption(int32_t& samples) {
    return valued("--samples", [&samples](const std::string& v, std::string& error) {
        long s;
        if (!parseInteger(v, s) || (s != 0 && s != 2 && s != 4)) {
            error = "--samples wants 0, 2 or 4, not '" + v + "'";
            return false;
        }
        samples = int32_t(s);
        return true;
    });
}

CommandOption aspectOption(float& aspectRatio) {
    return valued("--aspect", [&aspectRatio](const std::string& v, std::string& error) {
        if (parseAspect(v, aspectRatio)) return true;
        error = "--aspect wants W:H or a positive number, not '" + v + "'";
        return false;
    });
}

bool parseCommandOptions(const std::vector<std::string>& args, const std::vector<CommandOption>& rows,
                         std::string& file, bool& haveFile, bool& help, std::string& error, int* matched) {
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options before the help flag have already been applied, and a bad one among them fails
        // first. Arguments after it are not looked at.
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        const CommandOption* row = nullptr;
        // The scan doesn't stop at a match, so the last of several rows with the same name wins.
        // An empty alias is skipped, or an empty argument would match it.
        for (const CommandOption& r : rows)
            if (a == r.name || (!r.alias.empty() && a == r.alias)) row = &r;
        if (!row) {
            if (!takeFileArgument(a, file, haveFile, error)) return false;
            continue;
        }
        std::string value;
        if (row->takesValue) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so in "--fps --help" the second
            // word is the value and is refused as a number. Advancing i here keeps the loop from
            // reading the value again as an option or file.
            value = args[++i];
        }
        if (!row->apply(value, error)) return false;
        // Adds to the caller's starting count, which is not reset here; an option given twice
        // counts twice, and its later value overwrites the earlier.
        if (matched) ++*matched;
    }
    return true;
}

bool checkMusicChoice(const std::string& music, bool noMusic, std::string& error) {
    if (!noMusic || music.empty()) return true;
    error = "--music and --no-music exclude each other";
    return false;
}

bool checkSpan(double from, const std::optional<double>& to, std::string& error) {
    // Without an end there is nothing to compare. Equal times are refused: from 5 to 5 would be an
    // empty span.
    if (!to || *to > from) return true;
    error = "--to must lie after --from";
    return false;
}

} // namespace lantern
