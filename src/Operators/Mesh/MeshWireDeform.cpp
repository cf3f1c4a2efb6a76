#include <algorithm>
#include <bit>
#include <vector>

#include "Operators/Mesh/MeshMath.h"
#include "Operators/Mesh/MeshModifiers.h"
#include "Operators/Mesh/VertexWriter.h"
#include "Operators/Spline/SplineOperator.h"
#include "math/Scalar.h"

namespace lantern {

namespace {

Matrix4 fromColumns(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 translation) {
    Matrix4 m;
    const Vector3 cols[4] = {c0, c1, c2, translation};
    for (int c = 0; c < 4; ++c) {
        m.at(0, c) = cols[c].x;
        m.at(1, c) = cols[c].y;
        m.at(2, c) = cols[c].z;
    }
    return m;
}

// The frames of one rebuild by the bits of the map coordinate y they were
// made for. A frame depends on y alone, and meshes built on grids share a
// few values of y among many vertices, so most frames are found, not made.
class FrameCache {
  public:
    struct Frame {
        Matrix4 points, directions; // directions: without the translation
    };

    explicit FrameCache(size_t vertices) {
        size_t size = 16;
        while (size < 2 * std::min(vertices, kMostFrames))
            size *= 2;
        keys_.resize(size);
        slots_.assign(size, -1);
        mask_ = size - 1;
    }
    // The frame for key, made by make() when it is not kept yet.
    template <typename Make> const Frame& get(uint32_t key, Make&& make) {
        // The corners of a face on a grid take turns between two rows: the
        // last two frames are looked at first.
        for (const Recent& r : recent_)
            if (r.slot >= 0 && r.key == key) return frames_[r.slot];
        size_t at = (key * 0x9E3779B1u) & mask_;
        while (slots_[at] >= 0) {
            if (keys_[at] == key) return remember(key, slots_[at]);
            at = (at + 1) & mask_;
        }
        made_ = make();
        if (frames_.size() < kMostFrames) {
            keys_[at] = key;
            slots_[at] = static_cast<int32_t>(frames_.size());
            frames_.push_back(made_);
            return remember(key, slots_[at]);
        }
        return made_;
    }

  private:
    struct Recent {
        uint32_t key = 0;
        int32_t slot = -1;
    };
    const Frame& remember(uint32_t key, int32_t slot) {
        recent_[1] = recent_[0];
        recent_[0] = {key, slot};
        return frames_[slot];
    }

    static constexpr size_t kMostFrames = 65536; // past these, frames are made every time
    Recent recent_[2];
    std::vector<uint32_t> keys_;
    std::vector<int32_t> slots_;
    std::vector<Frame> frames_;
    Frame made_;
    size_t mask_ = 0;
};

} // namespace

void MeshWireDeform::build() {
    const int32_t count = inputs.size();
    MeshOperator* in = count == 2 || count == 3 ? meshInput(0) : nullptr;
    SplineOperator* path = in ? inputAs<SplineOperator>(1) : nullptr;
    SplineOperator* widths = count == 3 ? inputAs<SplineOperator>(2) : nullptr;
    if (!path || (count == 3 && !widths)) {
        clearMesh();
        return;
    }
    const Vector3 along = mapAxis.getVector(), up = upAxis.getVector();
    const float start = uStart.getValue(), perUnit = uLength.getValue(), step = directionStep.getValue();
    const float baseScale = scale.getValue(), scalePerUnit = deltaScale.getValue();
    const float baseAngle = rotation.getValue() * kPi / 180.0f;
    const float anglePerUnit = deltaRotation.getValue() * kPi / 180.0f;

    if (widths && widths->isDirty()) widths->update();
    // The input's mesh is taken as it is (every attribute), and positions
    // and normals rewritten below, in one pass over the vertices.
    if (in->isDirty()) in->update();
    const Mesh& source = in->getMesh();
    copyCounts(source);
    if (path->isDirty()) path->update();

    // Object coordinates into the map frame, whose y axis runs along the
    // path: the frame's columns are x, the map axis (as given, not
    // normalised) and z, inverted as a rotation (a transpose).
    Vector3 x = cross(along, up);
    x.normalize();
    Matrix4 map = fromColumns(x, along, cross(x, along), {0, 0, 0});
    rigidInverse(map);
    map = withoutTranslation(map);
    const PointTransform toMap(map);

    // The frame at map coordinate y: the path point, the path direction,
    // the up axis made square to it, scaled and turned about the path.
    auto frameAt = [&](float y) {
        const float u = perUnit * y + start;
        const Vector3 p0 = path->getPoint(u);
        Vector3 t = path->getPoint(u + step) - p0;
        t.normalize();
        Vector3 side = cross(t, up);
        side.normalize();
        Vector3 normal = cross(side, t);
        const Vector3 extra = widths ? widths->getPoint(u) : Vector3{0, 0, 0};
        const float s = scalePerUnit * y + baseScale;
        side = side * (extra.x + s);
        normal = normal * (extra.y + s);
        const float angle = anglePerUnit * y + baseAngle;
        side = rotateAboutAxis(side, t, angle);
        normal = rotateAboutAxis(normal, t, angle);
        const Matrix4 frame = fromColumns(side, t, normal, p0);
        return FrameCache::Frame{frame, withoutTranslation(frame)};
    };
    FrameCache frames(static_cast<size_t>(mesh_.vertices.size()));
    VertexWriter out(mesh_.vertices.data(),
                     int64_t{source.vertices.size()} * static_cast<int64_t>(sizeof(MeshVertex)));
    for (const MeshVertex& from : source.vertices) {
        MeshVertex& v = out.next();
        v = from;
        Vector3 q, m;
        toMap.apply(from.position, q);
        toMap.apply(from.normal, m);
        const float y = q.y;
        const FrameCache::Frame& frame = frames.get(std::bit_cast<uint32_t>(y), [&] { return frameAt(y); });
        q.y = 0.0f;
        PointTransform(frame.points).apply(q, v.position);
        PointTransform(frame.directions).apply(m, v.normal);
    }
}

} // namespace lantern
