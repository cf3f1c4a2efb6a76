/*
 * Times a few frames at each quality level through hooks, going up until one is too slow, then
 * applies and describes the result. The hooks keep chooseQuality free of window and GL code;
 * setDemoQuality writes a level into a loaded demo.
 */
#include "app/QualityChoice.h"

#include <algorithm>
#include <cstdio>

#include "core/ValueOperators.h"
#include "loader/SceneLoader.h"

namespace lantern {

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// With a budget of 16.7 ms and medians of 5, 9, 14 and 21 ms, level 2 is kept and level 4 is never
// drawn.
QualityChoice chooseQuality(double budgetSeconds, const QualityTrialHooks& hooks, int frames) {
    QualityChoice choice;
    for (int level = 0; level <= 4; ++level) {
        hooks.setLevel(level);
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            const double start = hooks.clock();
            hooks.drawFrameAt(float(i) / 60.0f);
            if (i > 0) times.push_back(hooks.clock() - start);
        }
        const double m = median(times);
        // Recorded before the test, so the median that ended the search is reported too.
        choice.trials.push_back({level, m});
        if (m > budgetSeconds) break;
        choice.level = level;
        choice.held = true;
    }
    // The loop may have left a level that failed set.
    hooks.setLevel(choice.level);
    return choice;
}

bool setDemoQuality(const Demo& demo, int level) {
    // Entry 3 is read below.
    if (demo.settingsBinding.size() < 4) return false;
    auto* quality = dynamic_cast<FloatOperator*>(demo.item(demo.settingsBinding[3]));
    if (!quality) return false;
    quality->setValue(float(level));
    return true;
}

const char* qualityName(int level) {
    static const char* const names[] = {"Poor", "Low", "Medium", "High", "Ultra"};
    return level >= 0 && level <= 4 ? names[level] : "?";
}

std::string describeQualityChoice(const QualityChoice& choice, double framesPerSecond) {
    char line[160];
    std::snprintf(
        line, sizeof line, "lantern: quality %d (%s) %s %.0f frames a second; median frame:", choice.level,
        qualityName(choice.level), choice.held ? "holds" : "taken, though no level holds", framesPerSecond);
    std::string out = line;
    for (const QualityTrial& t : choice.trials) {
        std::snprintf(line, sizeof line, " %s %.1f ms,", qualityName(t.level), t.medianSeconds * 1e3);
        out += line;
    }
    // Drops the last trial's comma.
    if (!choice.trials.empty()) out.pop_back();
    return out + "\n";
}

} // namespace lantern
