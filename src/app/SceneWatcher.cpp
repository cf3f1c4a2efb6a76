#include "app/SceneWatcher.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>

#include "app/DemoSession.h"
#include "app/SceneInput.h"
#include "authoring/AssetFiles.h"

namespace lantern {

namespace fs = std::filesystem;

namespace {

void collectScalars(const YAML::Node& node, std::vector<std::string>& out) {
    switch (node.Type()) {
    case YAML::NodeType::Scalar:
        out.push_back(node.Scalar());
        break;
    case YAML::NodeType::Sequence:
        for (const auto& child : node)
            collectScalars(child, out);
        break;
    case YAML::NodeType::Map:
        for (const auto& entry : node)
            collectScalars(entry.second, out);
        break;
    default:
        break;
    }
}

double steadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<fs::path> filesOfScene(const fs::path& scenePath) {
    std::vector<fs::path> files{scenePath};
    const fs::path folder = scenePath.parent_path().empty() ? fs::path(".") : scenePath.parent_path();
    std::vector<std::string> scalars;
    std::error_code ec;
    if (!fs::is_regular_file(scenePath, ec)) return files; // a FIFO would block the parse
    try {
        collectScalars(YAML::LoadFile(scenePath.string()), scalars);
    } catch (const std::exception&) {
        return files; // broken text: watching it is enough to see the fix
    }
    for (const std::string& value : scalars) {
        // Only what looks like a file name is looked up.
        if (value.empty() || value.size() > 255 || value.find('.') == std::string::npos) continue;
        try {
            fs::path asset = resolveAsset(folder, value);
            if (std::find(files.begin(), files.end(), asset) == files.end()) files.push_back(asset);
        } catch (const std::exception&) {
        }
    }
    return files;
}

ReloadOutcome reloadDemo(const std::string& scenePath, std::unique_ptr<Demo>& demo,
                         const LoadOptions& options, std::vector<uint8_t>& lastGood) {
    ReloadOutcome outcome;
    const double start = steadyMs();
    SceneInput input;
    try {
        input = readSceneInput(scenePath);
    } catch (const std::exception& e) {
        outcome.message = describeError(scenePath, e);
        return outcome;
    }
    // The old graph goes first: the timeline, the camera store and the
    // render target pool are the process's, one demo's at a time.
    releaseDemo(demo, true);
    try {
        demo = loadDemo(input.compressed, options);
        lastGood = std::move(input.compressed);
        outcome.reloaded = true;
    } catch (const std::exception& e) {
        outcome.message = describeError(scenePath, e);
        releaseDemo(demo, true);
        // The last good bytes loaded before and load again.
        if (!lastGood.empty()) demo = loadDemo(lastGood, options);
    }
    outcome.milliseconds = steadyMs() - start;
    return outcome;
}

SceneWatcher::SceneWatcher(std::string scenePath, bool polling)
    : scenePath_(std::move(scenePath)), polling_(polling) {
    files_ = filesOfScene(scenePath_);
    watch_.watch(files_, polling_);
}

bool SceneWatcher::changed() {
    if (!watch_.changed()) return false;
    files_ = filesOfScene(scenePath_);
    watch_.watch(files_, polling_);
    return true;
}

} // namespace lantern
