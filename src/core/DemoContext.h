#pragma once
// The process-wide demo context: the current time and the operators that
// receive it, the output resolution, the timeline of tracks and clips, the
// key-bind operators and a per-camera store of view-projection matrices.

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/Operator.h"
#include "math/GrowArray.h"
#include "math/Matrix4.h"

namespace lantern {

class FloatOperator;

// Shows its target between start (inclusive) and end (exclusive), mapping
// demo time to the target's local time.
class Clip {
  public:
    Operator* target = nullptr;
    float start = 0;
    float end = 0;
    float offset = 0;   // local time at start
    float scale = 1.0f; // demo seconds per unit of local time
    GrowArray<FloatOperator*> curveTimeReceivers;
    GrowArray<FloatOperator*> localTimeReceivers;

    // local = (t - start) / scale + offset. A clip with scale 0 would divide
    // by zero; it holds its local time at offset instead.
    float localTime(float t) const;
    void applyLocalTime(float t);
    // Fills both receiver lists from the target's tree.
    void collectReceivers();
};

struct Track {
    std::vector<std::unique_ptr<Clip>> clips;
};

struct CameraMatrices {
    Matrix4 viewProjection;
    Matrix4 inverse;
};

class DemoContext {
  public:
    GrowArray<FloatOperator*> globalTimeReceivers;
    GrowArray<FloatOperator*> localTimeReceivers;
    std::vector<Track> tracks;
    GrowArray<Operator*> keyBinds;

    void setResolution(int32_t width, int32_t height) { width_ = width, height_ = height; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    float getTime() const { return time_; }
    // Every receiver gets t; every key bind is invalidated.
    void setTime(float t);
    // At most one clip per track: the first whose interval holds t rounded
    // to whole milliseconds. The list is reused by the next call, so a
    // frame allocates nothing for it.
    const std::vector<Clip*>& activeClips(float t);

    void addKeyBind(Operator* op) { keyBinds.append(op); }
    void removeKeyBind(Operator* op) { keyBinds.removeFirst(op); }

    void storeCameraMatrices(const Operator* camera, const Matrix4& viewProjection, const Matrix4& inverse);
    const Operator* currentCamera() const { return currentCamera_; }
    // Identity matrices for a camera that has stored nothing.
    CameraMatrices getCameraMatrices(const Operator* camera) const;
    CameraMatrices getPreviousCameraMatrices(const Operator* camera) const;

    // The whole camera store, saved and put back by tools that rewind a demo.
    struct CameraEntry {
        CameraMatrices current, previous;
    };
    struct CameraStore {
        const Operator* currentCamera = nullptr;
        std::map<const Operator*, CameraEntry> entries;
    };
    CameraStore cameraStore() const { return {currentCamera_, cameras_}; }
    void restoreCameraStore(const CameraStore& store) {
        currentCamera_ = store.currentCamera;
        cameras_ = store.entries;
    }

    // Drops the timeline, the camera store and the time; the receiver lists
    // belong to the operators that registered themselves and stay.
    void resetTimeline();

  private:
    float time_ = 0;
    int32_t width_ = 640, height_ = 480;
    const Operator* currentCamera_ = nullptr;
    std::map<const Operator*, CameraEntry> cameras_;
    std::vector<Clip*> activeClips_;
};

// Created on first use, never destroyed.
DemoContext& demoContext();

// Time sources of the curves in op's parameter tree (inputs not followed).
void collectCurveTimeSources(Operator* op, GrowArray<FloatOperator*>& out);
// LocalTime operators in op's parameter and input tree, each once.
void collectLocalTimes(Operator* op, GrowArray<FloatOperator*>& out);

} // namespace lantern
