/*
 * Prints or writes what one operator of a scene gives at a chosen time, for the command line.
 * Arguments are parsed into a single request, a name is turned into an item number, and the scene
 * is loaded into a session. The roots are then settled at time 0 before the demo time moves. From
 * there the run splits: the operator's family produces its output, or a whole frame is drawn while
 * a watcher records the GL state one node sees. Problems print a message and come back as an exit
 * status.
 */
#include "app/EvalCommand.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "Operators/Render/FboTarget.h"
#include "Operators/Scene/SceneOperator.h"
#include "app/ArgumentParsing.h"
#include "app/DemoSession.h"
#include "app/EvalFamilies.h"
#include "app/EvalGlState.h"
#include "app/EvalRender.h"
#include "app/ExitStatus.h"
#include "app/Frame.h"
#include "app/SceneInput.h"
#include "app/StopSignal.h"
#include "core/DemoContext.h"
#include "core/EvalRequest.h"
#include "loader/OperatorFactory.h"
#include "loader/SceneLoader.h"
#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

// printUsage prints this first, then a list of families built from the table, then kGlStateUsage,
// so a new family shows up in the help without an edit here.
const char* kEvalUsage =
    "usage: lantern eval FILE (--item N | --name NAME) [--at T] [--out PATH] [--samples A:B:N]\n"
    "                    [--size WxH]\n"
    "Loads FILE (a data.bin or scene text) as the player does (time 0, every root brought\n"
    "up to date once, with a hidden GL context when they draw), sets the demo time to T\n"
    "(default 0), brings\n"
    "item N of the main section (or the operator named NAME: a name the scene text\n"
    "gives, or for a data.bin the name decompile derives, such as cube1)\n"
    "up to date and prints its value: floats with %.9g, strings as they are, arrays one\n"
    "value a line, splines sampled N times from A to B as 'x y z' lines; bitmaps are\n"
    "written to --out as RGBA PNG, and so are render results (drawn headless) and scene\n"
    "nodes (drawn as a whole scene), at the demo's screen size or --size WxH.\n"
    "Meshes print 'points P lines L triangles T quads Q', then one line per vertex:\n"
    "px py pz tx ty tz bx by bz nx ny nz r g b a u0 v0 u1 v1 (colour bytes 0..255);\n"
    "with --out PATH.obj they are written as Wavefront OBJ instead (positions, normals,\n"
    "uv0; points as p, lines as l, triangles and quads as f).\n";

const char* kGlStateUsage =
    "\n"
    "       lantern eval FILE --gl-state NODE [--at T] [--size WxH]\n"
    "Draws the demo's frame at T after loading as above and prints the GL state the\n"
    "scene node NODE (a name, or an item number) sees each time it is drawn: one block\n"
    "per pass of every scene that draws it (0 setup, 1 shadow, once per shadow-casting\n"
    "light, 2 draw), one 'name value' line per entry: matrices, bindings, enables,\n"
    "lights, blend, depth, fog and the render target drawn into.\n";

// An item of 0 and an empty name both mean "not given". After parsing exactly one of the two is
// set, and runEvalCommand fills in the item from the name before loading.
struct EvalArgs {
    std::string file;
    int32_t item = 0;
    std::string name;
    float at = 0;
    int32_t width = 0, height = 0; // --size; 0: the demo's screen size
    // A sample count above 0 is how the parser later tells that --samples was given.
    EvalRequest request;
    bool glState = false; // --gl-state NODE: item or name is the node
};

// Splits A:B:N at its first two colons and leaves the request untouched unless all three parts are
// good. For "0:2.5:6" the colons are at 1 and 5, so the middle part is the 3 characters from index
// 2, giving 0 to 2.5 with 6 samples.
bool parseSamples(const std::string& text, EvalRequest& request) {
    auto a = text.find(':');
    // With no first colon this search starts at npos and finds nothing, so a text without colons
    // is refused by the test below.
    auto b = text.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    double from, to, count;
    // The range tests on the count stand before the int conversion, so only a value that fits is
    // converted; 2.5 then fails because it differs from its whole part.
    if (!parseFiniteNumber(text.substr(0, a), from) ||
        !parseFiniteNumber(text.substr(a + 1, b - a - 1), to) ||
        !parseFiniteNumber(text.substr(b + 1), count) || count < 1 || count > 10000000 || count != int(count))
        return false;
    request.sampleFrom = static_cast<float>(from);
    request.sampleTo = static_cast<float>(to);
    request.sampleCount = static_cast<int>(count);
    return true;
}

// Each branch tests both the option and its value, so a bad or missing value falls through the
// whole chain. Since the option starts with a dash it can't pass for the file either, and the
// command line is refused: "--at x" ends in the last branch. A second file or a second --name is
// refused the same way, while a repeated --at takes the later value.
std::optional<EvalArgs> parseEvalArgs(const std::vector<std::string>& args) {
    EvalArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        double number;
        if (a == "--item" && hasValue && parseFiniteNumber(args[i + 1], number) &&
            number == int32_t(number)) {
            out.item = static_cast<int32_t>(number);
            ++i;
        } else if (a == "--name" && hasValue && out.name.empty()) {
            out.name = args[++i];
        } else if (a == "--at" && hasValue && parseFiniteNumber(args[i + 1], number)) {
            out.at = static_cast<float>(number);
            ++i;
        } else if (a == "--out" && hasValue) {
            out.request.outPath = args[++i];
        } else if (a == "--samples" && hasValue && parseSamples(args[i + 1], out.request)) {
            ++i;
        } else if (a == "--size" && hasValue && parseSize(args[i + 1], out.width, out.height)) {
            ++i;
        } else if (a == "--gl-state" && hasValue && !out.glState && out.item == 0 && out.name.empty()) {
            // The node shares the item and name fields with --item and --name, which is why this
            // option is taken only while both are unset. "12" becomes item 12; "cube1", and also
            // "0", which is no valid item number, are kept as names.
            out.glState = true;
            long item;
            const std::string& node = args[++i];
            if (parseInteger(node, item) && item > 0 && item <= INT32_MAX)
                out.item = int32_t(item);
            else
                out.name = node;
        } else if (!a.starts_with("-") && out.file.empty()) {
            out.file = a;
        } else {
            return std::nullopt;
        }
    }
    // Comparing the two tests refuses both extremes: with neither item nor name both sides are
    // true, with both given both are false. Only one of them alone passes, so "--item 0" counts as
    // giving none.
    if (out.file.empty() || (out.item == 0) == out.name.empty()) return std::nullopt;
    // The state is printed, nothing written or sampled.
    if (out.glState && (!out.request.outPath.empty() || out.request.sampleCount > 0)) return std::nullopt;
    return out;
}

void printUsage(std::FILE* out) {
    std::fputs(kEvalUsage, out);
    std::string families;
    for (const FamilyEval& row : familyEvals())
        families += std::string(families.empty() ? "" : ", ") + row.name;
    std::fprintf(out, "Families with output: %s.\n", families.c_str());
    std::fputs(kGlStateUsage, out);
}

// Whether bringing the roots up to date would draw: some operator they
// pull in belongs to a family that needs GL.
bool rootsNeedGl(const std::vector<Operator*>& roots) {
    // A worklist walk over the inputs. An operator is queued only when first seen, so shared
    // inputs are visited once and a cycle still ends. Empty inputs are skipped, but the roots
    // themselves must not be null.
    std::vector<Operator*> pending(roots.begin(), roots.end());
    std::set<Operator*> seen(roots.begin(), roots.end());
    while (!pending.empty()) {
        Operator* op = pending.back();
        pending.pop_back();
        const OperatorType* type = findOperatorType(op->typeId());
        // An operator of unknown type does not count as drawing, yet its inputs are still
        // followed.
        if (type && (type->family == Family::Render || type->family == Family::Scene)) return true;
        for (int32_t i = 0; i < op->inputs.size(); ++i)
            if (op->inputs[i] && seen.insert(op->inputs[i]).second) pending.push_back(op->inputs[i]);
    }
    return false;
}

// What the player does once the file is read: the time is 0 and every
// root is brought up to date, so stateful operators (a Pid, a ring FIFO)
// have taken the step the player gives them before the first frame.
// False, with the reason printed, when that needs GL and there is none.
bool settleLikeThePlayer(const Demo& demo, const std::string& path, bool& usedGl) {
    // Set before the context is tried, since the caller uses it to decide whether render resources
    // need releasing. Scenes whose roots don't draw open no context here.
    usedGl = rootsNeedGl(demo.roots);
    if (usedGl && !openEvalContext()) {
        printError(path + ": its operators draw with GL when loaded, and no GL context could be made");
        return false;
    }
    // Updating a root may already draw, so the context has to exist by this point.
    for (Operator* root : demo.roots)
        root->update();
    return true;
}

// The operator's output through its family's row; the exit status.
int printOutput(Operator& op, int32_t item, const EvalRequest& request, const std::string& path) {
    const OperatorType* type = findOperatorType(op.typeId());
    const FamilyEval* family = type ? findFamilyEval(type->family) : nullptr;
    if (family) {
        // Families that draw make their GL context before anything of
        // theirs is brought up to date.
        if (!family->drawsWithGl) op.update();
        // NotMine falls through to the message below, just as a type without a family row does.
        // Failed returns without adding a message here.
        EvalResult result = family->eval(op, request);
        if (result == EvalResult::Done) return kExitOk;
        if (result == EvalResult::Failed) return kExitBadInput;
    }
    printError(path + ": item " + std::to_string(item) + " (" + (type ? type->name : "?") +
               ") has no printable output in this build");
    return kExitBadInput;
}

// --gl-state: the demo's frame at t drawn with the node watched.
int printGlState(const Demo& demo, Operator& node, int32_t item, float t,
                 const std::vector<std::string>& names, const std::string& path) {
    const OperatorType* type = findOperatorType(node.typeId());
    const std::string what = "item " + std::to_string(item) + " (" + (type ? type->name : "?") + ")";
    // Checked before a context is opened, so a wrong node costs no window or drawing.
    if (!dynamic_cast<SceneOperator*>(&node)) {
        printError(path + ": " + what + " is no scene node: --gl-state watches what a scene node sees");
        return kExitBadInput;
    }
    if (!openEvalContext()) return kExitBadInput;
    // The watch is a local that the profiler hook points to, so it is installed just for this
    // frame and the hook is cleared before the watch goes out of scope.
    GlStateWatch watch(node);
    setOperatorProfiler(&watch);
    beginFrameLoop();
    drawFrame(t);
    setOperatorProfiler(nullptr);
    // The pooled targets go while the context exists.
    releaseRenderResources();
    // The frame is drawn as a whole, not the node by itself, so a node that no scene draws at this
    // time leaves the list empty. That is reported as an error rather than as empty output.
    if (watch.seen().empty()) {
        char at[32];
        std::snprintf(at, sizeof at, "%g", double(t));
        printError(path + ": " + what + " is not drawn in the frame at " + at + " s");
        return kExitBadInput;
    }
    printGlStates(stdout, demo, watch.seen(), names);
    return kExitOk;
}

} // namespace

int runEvalCommand(const std::vector<std::string>& args) {
    // Before SDL starts, which would turn Ctrl-C and SIGTERM into a quit
    // event that nothing here reads.
    installStopSignals(StopMode::ExitAtOnce);
    // Help counts only as the sole argument; next to others it is refused by the parser, and the
    // usage goes to stderr with the usage status.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(stdout);
        return kExitOk;
    }
    auto parsed = parseEvalArgs(args);
    if (!parsed) {
        printUsage(stderr);
        return kExitUsage;
    }
    // Declared outside the try block so that the handler can name the file; once the input is read
    // it holds the path the reader settled on.
    std::string path = parsed->file;
    try {
        SceneInput input = readSceneInput(path);
        path = input.path;
        if (!parsed->name.empty()) {
            // Names are resolved from the input before anything is loaded, so an unknown name ends
            // the run early.
            parsed->item = findItemByName(input, parsed->name);
            if (parsed->item == 0) {
                printError(path + ": no operator of the main section is named '" + parsed->name + "'");
                return kExitBadInput;
            }
        }
        // The session's teardown frees the demo while the hidden window,
        // if one was made, still exists.
        DemoSession session;
        EvalSessionScope evaluated(session);
        DemoSession::Loading loading;
        loading.settings = DisplaySettings();
        loading.precompute = false;
        std::vector<std::string> names;
        // Turns the name-to-id pairs into a table indexed by id, growing as needed: id 3 makes it
        // at least 4 long, and ids without a name stay empty. It must be filled before the input
        // is moved into the session.
        for (const auto& [name, id] : input.names)
            if (id > 0) {
                if (names.size() <= size_t(id)) names.resize(size_t(id) + 1);
                names[size_t(id)] = name;
            }
        std::string error;
        // Watching a node's draws needs the measured classes.
        setProfiledOperators(parsed->glState);
        const bool loaded = session.load(std::move(input), loading, error);
        // Switched off again straight after loading, before the result is even checked, so the
        // setting covers this load alone.
        setProfiledOperators(false);
        if (!loaded) {
            printError(error);
            return kExitBadInput;
        }
        Demo* demo = session.demo();
        Operator* op = demo->item(parsed->item);
        if (!op) {
            printError(path + ": item " + std::to_string(parsed->item) +
                       " does not exist (the main section has " + std::to_string(demo->itemCount()) +
                       " items)");
            return kExitBadInput;
        }
        // Pictures are drawn at the screen size, which the hidden GL
        // window takes too.
        if (parsed->width > 0) demoContext().setResolution(parsed->width, parsed->height);
        bool usedGl = false;
        if (!settleLikeThePlayer(*demo, path, usedGl)) return kExitBadInput;
        if (parsed->glState) return printGlState(*demo, *op, parsed->item, parsed->at, names, path);
        // The time moves only after the roots have settled at 0, so stateful operators take their
        // first step there and their next one at the requested time. The --gl-state path hands its
        // time to drawFrame instead.
        demoContext().setTime(parsed->at);
        const int status = printOutput(*op, parsed->item, parsed->request, path);
        // The pooled targets go while the context exists.
        if (usedGl) releaseRenderResources();
        return status;
    } catch (const std::exception& e) {
        printError(describeError(path, e));
        return kExitBadInput;
    }
}

} // namespace lantern
