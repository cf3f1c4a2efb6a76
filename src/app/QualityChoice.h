#pragma once
// Choosing the quality level a machine can hold when nobody chose one: the
// demo's first frames are drawn at each level from Poor up, and the highest
// level whose median frame fits the display's frame time is kept.

#include <functional>
#include <string>
#include <vector>

namespace lantern {

class Demo;

struct QualityTrial {
    int level = 0;
    double medianSeconds = 0;
};

struct QualityChoice {
    int level = 0;                    // the level taken (0 when none held)
    bool held = false;                // the level taken holds the frame time
    std::vector<QualityTrial> trials; // in the order tried
};

// What a trial needs: set the level, draw the frame at a time (and wait
// for it), read a clock in seconds.
struct QualityTrialHooks {
    std::function<void(int level)> setLevel;
    std::function<void(float t)> drawFrameAt;
    std::function<double()> clock;
};

// Levels 0 to 4 in turn, `frames` frames each at 0, 1/60, 2/60 ... s; the
// first frame of a level (which builds targets and programs) is not
// counted. Stops at the first level whose median exceeds budgetSeconds and
// leaves the level set to the last one that held.
QualityChoice chooseQuality(double budgetSeconds, const QualityTrialHooks& hooks, int frames = 6);

// Writes the level into the demo's quality setting (settings binding entry
// 3); false when the demo binds no settings.
bool setDemoQuality(const Demo& demo, int level);

// "Poor", "Low", "Medium", "High", "Ultra".
const char* qualityName(int level);

// One line for people: the level taken and the medians that decided it.
std::string describeQualityChoice(const QualityChoice& choice, double framesPerSecond);

} // namespace lantern
