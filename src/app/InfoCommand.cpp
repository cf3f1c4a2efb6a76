/*
 * Checks a scene and prints a summary of it, or hands --gl over to the GL report. The file is
 * inflated once; its records are parsed from those bytes and, when this build has a class for all
 * the operator types, the same bytes are loaded as a demo to check the links too. Printing starts
 * only after both steps, so a file that fails either gives an error and no partial summary. The
 * helpers walk the operator records in file order, and that order ties names, warnings, clips and
 * settings to the same item ids.
 */
#include "app/InfoCommand.h"

#include <cstdio>
#include <map>
#include <set>

#include "Operators/Bitmap/ExternalBitmap.h"
#include "Operators/Bitmap/PngCodec.h"
#include "app/ExitStatus.h"
#include "app/GlReport.h"
#include "app/SceneInput.h"
#include "authoring/SceneDecompiler.h"
#include "loader/OperatorFactory.h"
#include "loader/SceneLoader.h"
#include "scenefile/SceneFormat.h"

namespace lantern {

namespace {

const char* kInfoUsage = "usage: lantern info FILE\n"
                         "       lantern info --gl\n"
                         "Validates a data.bin (or a folder holding one) and prints its sections, operators\n"
                         "by family and type, connections, tracks and clips, and the settings binding.\n"
                         "\n"
                         "  --gl   report this machine's OpenGL for lantern instead: vendor, renderer and\n"
                         "         version, each group of entry points and each extension lantern uses\n"
                         "         (present or missing), vertex texture units, maximum texture size,\n"
                         "         render target sample counts, timer queries, and whether the\n"
                         "         offscreen driver (render, profile) works. Exit status 1 when lantern\n"
                         "         cannot draw here.\n";

// What one section holds. The maps are ordered, so families and type names print in the same order
// on every run, and the set names an unsupported type once however many operators have it.
struct Census {
    int operators = 0;
    std::map<Family, std::map<std::string, int>> byFamily;
    std::set<std::string> unsupported;
};

// Every type id in the section must be in the type table, because the lookup's result is used
// directly. A type can be in the table and still have no class in this build; those go into
// unsupported.
Census takeCensus(const SectionRecord& section) {
    Census census;
    forEachOperatorRecord(section, [&](const OperatorRecord& op, int) {
        const OperatorType* type = findOperatorType(op.typeId);
        ++census.operators;
        census.byFamily[type->family][type->name]++;
        if (!hasOperatorClass(type->id)) census.unsupported.insert(type->name);
    });
    return census;
}

// Type names of the main section's items, by item id (ids follow file order).
std::vector<std::string> nameItems(const SectionRecord& section) {
    std::vector<std::string> names;
    forEachOperatorRecord(
        section, [&](const OperatorRecord& op, int) { names.push_back(findOperatorType(op.typeId)->name); });
    return names;
}

// Ids count from 1 and the vector from 0. With two names, id 2 takes names[1], while ids 0 and 3
// come out as the bare "item 0" and "item 3".
std::string itemLabel(const std::vector<std::string>& names, int32_t id) {
    std::string label = "item " + std::to_string(id);
    if (id >= 1 && id <= static_cast<int32_t>(names.size())) label += " (" + names[id - 1] + ")";
    return label;
}

void printSection(const char* title, const SectionRecord& section, const Census& census) {
    std::printf("%s: %d operators, %zu connections\n", title, census.operators, section.connections.size());
    for (const auto& [family, types] : census.byFamily) {
        // The family's total is printed ahead of its types, so it needs a pass of its own: types A
        // with 3 and B with 2 give 5, then "A 3, B 2".
        int total = 0;
        for (const auto& [name, n] : types)
            total += n;
        std::printf("  %-10s %5d ", familyName(family), total);
        const char* sep = " ";
        for (const auto& [name, n] : types) {
            std::printf("%s%s %d", sep, name.c_str(), n);
            sep = ", ";
        }
        std::printf("\n");
    }
}

// Tracks are numbered from 1 in the output. A track without clips still gets its heading, so the
// headings always match the count in the first line.
void printTimeline(const SceneFile& scene, const std::vector<std::string>& names) {
    size_t clips = 0;
    for (const auto& t : scene.tracks)
        clips += t.size();
    std::printf("timeline: %zu tracks, %zu clips\n", scene.tracks.size(), clips);
    for (size_t t = 0; t < scene.tracks.size(); ++t) {
        std::printf("  track %zu\n", t + 1);
        for (const auto& c : scene.tracks[t])
            std::printf("    %8.3f - %8.3f s  %s  offset %g  scale %g\n", c.start, c.end,
                        itemLabel(names, c.target).c_str(), c.offset, c.scale);
    }
}

// The first six ids have their roles by position. A list that is not empty must hold at least six,
// as the loop reads that many without asking; a list of 8 ends with a note of 2 unused.
void printSettings(const SceneFile& scene, const std::vector<std::string>& names) {
    if (scene.settings.empty()) {
        std::printf("settings binding: none (no audio target)\n");
        return;
    }
    static const char* kRoles[6] = {"samples", "aspect ratio",    "multisample linear",
                                    "quality", "vertex textures", "audio target"};
    std::printf("settings binding:\n");
    for (int k = 0; k < 6; ++k)
        std::printf("  %-20s %s\n", kRoles[k], itemLabel(names, scene.settings[k]).c_str());
    if (scene.settings.size() > 6) std::printf("  (%zu further ids unused)\n", scene.settings.size() - 6);
}

// The cases are the colour types the PNG standard defines; other values, such as 1 or 5, give
// "unknown".
const char* pngKind(int colorType) {
    switch (colorType) {
    case 0:
        return "grey";
    case 2:
        return "RGB";
    case 3:
        return "palette";
    case 4:
        return "grey and alpha";
    case 6:
        return "RGBA";
    }
    return "unknown";
}

// Stored images the player cannot show come out as the red 512 x 512
// square: one warning each, read from the image header alone.
// `names` holds each item's name (the scene text's, or the one decompile
// derives), by item id from 1.
void warnAboutImages(const char* prefix, const SectionRecord& section,
                     const std::vector<std::string>& names) {
    int32_t id = 0;
    forEachOperatorRecord(section, [&](const OperatorRecord& op, int) {
        // Counted before the type test, so that operators of other types take up ids too: an image
        // in third place is item 3 even if it is the first image.
        ++id;
        if (op.typeId != ExternalBitmap::kTypeId) return;
        PngDecodeResult png = scanPng(op.png);
        // Silent both for images that can be shown and for data the scan could not read; the
        // message needs the header's fields.
        if (!png.ok || png.accepted) return;
        const std::string name = size_t(id) <= names.size() ? " '" + names[id - 1] + "'" : "";
        std::printf("  warning: %sitem %d (ExternalBitmap%s): a %d-bit %s PNG of %u x %u, shown as the red "
                    "512 x 512 square (only 8-bit RGB and RGBA images are shown; 'lantern compile' "
                    "converts image files)\n",
                    prefix, id, name.c_str(), png.bitDepth, pngKind(png.colorType), png.width, png.height);
    });
}

// The names of the main section's items: the text's own where it gives
// them, else the derived ones.
std::vector<std::string> mainNames(const SceneInput& input, const DerivedNames& derived) {
    // Starting from the derived list fixes the length. With three derived names, a given name for
    // id 2 replaces the second, and one for id 0 or 4 is dropped.
    std::vector<std::string> names = derived.main;
    for (const auto& [name, id] : input.names)
        if (id >= 1 && size_t(id) <= names.size()) names[id - 1] = name;
    return names;
}

} // namespace

int runInfoCommand(const std::vector<std::string>& args) {
    // Help that was asked for goes to stdout with a success status; the same text after a wrong
    // call goes to stderr with the usage status.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kInfoUsage, stdout);
        return kExitOk;
    }
    if (args.size() == 1 && args[0] == "--gl") return runGlReportCommand();
    // Comes after the known options, which it would otherwise reject. A file whose own name starts
    // with a dash has to be given as ./-name.
    if (args.size() != 1 || args[0].starts_with("-")) {
        std::fputs(kInfoUsage, stderr);
        return kExitUsage;
    }
    std::string path = args[0];
    try {
        SceneInput input = readSceneInput(path);
        // From here on messages carry the path the input reports; an exception thrown earlier
        // still names the argument as it was typed.
        path = input.path;
        // One copy of the inflated bytes serves both the structural read
        // and the load.
        InflatedBytes inflated = inflateSceneBytes(input.compressed);
        SceneFile scene = parseScene(inflated.span(), false);
        std::vector<std::string> names = nameItems(scene.main);
        const DerivedNames derived = deriveNames(scene);
        Census main = takeCensus(scene.main);

        // Links, classes of connected sources and cycles need the operators.
        std::string linkNote;
        // One type without a class, in either section, is enough to skip the load. The file still
        // counts as valid, and linkNote says what was left unchecked.
        if (main.unsupported.empty() && (!scene.loading || takeCensus(*scene.loading).unsupported.empty())) {
            LoadOptions options;
            options.precompute = false;
            // Images are checked by their structure and header: a small
            // file may hold a huge image, and nothing here shows it.
            ExternalBitmap::HeadersOnly headersOnly;
            // The loaded demo itself is not kept. What counts is whether this throws: an exception
            // goes to the handler below before anything has been printed. headersOnly lives to the
            // end of this block and so spans the whole load.
            loadInflatedDemo(inflated.span(), options);
        } else {
            linkNote = " (links not checked: this build lacks some operator types)";
        }

        std::printf("%s: valid%s\n", path.c_str(), linkNote.c_str());
        std::printf("size: %zu bytes compressed, %zu bytes inflated\n", input.compressed.size(),
                    inflated.size());
        if (scene.loading) {
            printSection("loading screen", *scene.loading, takeCensus(*scene.loading));
            warnAboutImages("loading-screen ", *scene.loading, derived.loading);
        }
        std::printf("render target table: %zu entries\n", scene.renderTargets.size());
        printSection("main section", scene.main, main);
        warnAboutImages("", scene.main, mainNames(input, derived));
        if (!main.unsupported.empty()) {
            std::printf("  not yet supported by this build:");
            for (const auto& n : main.unsupported)
                std::printf(" %s", n.c_str());
            std::printf("\n");
        }
        // The timeline and the settings label items by type name, unlike the image warnings, which
        // use the item's own or derived name.
        printTimeline(scene, names);
        printSettings(scene, names);
        return kExitOk;
    } catch (const std::exception& e) {
        printError(describeError(path, e));
        return kExitBadInput;
    }
}

} // namespace lantern
