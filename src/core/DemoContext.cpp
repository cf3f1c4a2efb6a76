/*
 * Distributes demo time to operators and answers which clips are showing. setTime pushes the
 * global time to the registered receivers, while a clip converts that time to its own and pushes
 * it to the receivers that collectReceivers found in its target's graph. The same context keeps
 * the current and previous matrices of each camera.
 */
#include "core/DemoContext.h"

#include "core/AnimationOperator.h"
#include "core/TimeOperators.h"
#include "math/Scalar.h"

#include <unordered_set>

namespace lantern {

DemoContext& demoContext() {
    static DemoContext* context = new DemoContext(); // outlives every operator
    return *context;
}

void DemoContext::setTime(float t) {
    time_ = t;
    for (int32_t i = 0; i < globalTimeReceivers.size(); ++i)
        globalTimeReceivers[i]->setValue(t);
    // Local receivers get the demo time here as well. For one that also belongs to a clip the last
    // value set wins, so applyLocalTime has to come after setTime.
    for (int32_t i = 0; i < localTimeReceivers.size(); ++i)
        localTimeReceivers[i]->setValue(t);
    for (int32_t i = 0; i < keyBinds.size(); ++i)
        keyBinds[i]->invalidate();
}

const std::vector<Clip*>& DemoContext::activeClips(float t) {
    // Rounding decides the boundaries: t = 1.9996 becomes 2000 ms and then 2.0, so a clip starting
    // at 2.0 is already active and one ending at 2.0 is not.
    int32_t ms = nearestInt(static_cast<float>(double(t) * 1000.0));
    float tq = static_cast<float>(double(static_cast<float>(ms)) / 1000.0);
    activeClips_.clear();
    for (const Track& track : tracks)
        for (const auto& clip : track.clips)
            if (tq >= clip->start && clip->end > tq) {
                activeClips_.push_back(clip.get());
                // When clips on a track overlap, the one stored first wins.
                break;
            }
    return activeClips_;
}

void DemoContext::storeCameraMatrices(const Operator* camera, const Matrix4& viewProjection,
                                      const Matrix4& inverse) {
    currentCamera_ = camera;
    auto [it, inserted] = cameras_.try_emplace(camera);
    // Each store shifts the history, so storing twice in one frame makes previous the first of the
    // two. On a camera's first store previous keeps its default.
    if (!inserted) it->second.previous = it->second.current;
    it->second.current = {viewProjection, inverse};
}

CameraMatrices DemoContext::getCameraMatrices(const Operator* camera) const {
    auto it = cameras_.find(camera);
    return it == cameras_.end() ? CameraMatrices{} : it->second.current;
}

CameraMatrices DemoContext::getPreviousCameraMatrices(const Operator* camera) const {
    auto it = cameras_.find(camera);
    return it == cameras_.end() ? CameraMatrices{} : it->second.previous;
}

void DemoContext::resetTimeline() {
    // The tracks own their clips, so pointers obtained from activeClips end their life here.
    tracks.clear();
    cameras_.clear();
    currentCamera_ = nullptr;
    time_ = 0;
}

float Clip::localTime(float t) const {
    if (scale == 0.0f) return offset;
    // With start 10, scale 2 and offset 1, t = 12 gives (12 - 10) / 2 + 1 = 2.
    return static_cast<float>((double(t) - start) / scale + offset);
}

void Clip::applyLocalTime(float t) {
    float local = localTime(t);
    for (int32_t i = 0; i < curveTimeReceivers.size(); ++i)
        curveTimeReceivers[i]->setValue(local);
    for (int32_t i = 0; i < localTimeReceivers.size(); ++i)
        localTimeReceivers[i]->setValue(local);
}

void Clip::collectReceivers() {
    // Clearing first lets the lists be rebuilt without repeats; they are a snapshot, so a changed
    // target graph needs another call.
    curveTimeReceivers.clear();
    localTimeReceivers.clear();
    collectCurveTimeSources(target, curveTimeReceivers);
    collectLocalTimes(target, localTimeReceivers);
}

void collectCurveTimeSources(Operator* op, GrowArray<FloatOperator*>& out) {
    if (!op) return;
    // An animated parameter is recognised by having a curve as its sole input; the curve's input 0
    // is then its time source. Components sharing one source append it once each.
    if (op->inputs.size() == 1 && op->inputs[0] && op->inputs[0]->typeId() == AnimationOperator::kTypeId) {
        Operator* curve = op->inputs[0];
        if (curve->inputs.size() > 0)
            if (auto* source = dynamic_cast<FloatOperator*>(curve->inputs[0])) out.append(source);
    }
    for (int i = 0; i < op->parameterCount(); ++i)
        collectCurveTimeSources(op->parameter(i), out);
}

void collectLocalTimes(Operator* root, GrowArray<FloatOperator*>& out) {
    // Depth first, parameters before inputs. Each operator is visited once:
    // a graph of stacked diamonds has exponentially many paths, and a
    // receiver listed twice would only receive the same time twice.
    std::unordered_set<Operator*> seen;
    std::vector<Operator*> stack{root};
    while (!stack.empty()) {
        Operator* op = stack.back();
        stack.pop_back();
        if (!op || !seen.insert(op).second) continue;
        if (auto* local = dynamic_cast<LocalTime*>(op)) out.append(local);
        // The stack reverses order, so inputs are pushed before parameters and both from last to
        // first. Parameter 0 is then visited next.
        for (int32_t i = op->inputs.size() - 1; i >= 0; --i)
            stack.push_back(op->inputs[i]);
        for (int i = op->parameterCount() - 1; i >= 0; --i)
            stack.push_back(op->parameter(i));
    }
}

} // namespace lantern
