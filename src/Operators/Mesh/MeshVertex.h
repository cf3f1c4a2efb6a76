#pragma once
// MeshVertex: the one interleaved vertex of every mesh, 68 bytes. The scene
// family uploads vertex arrays to GL unchanged, with a stride of 68 and the
// attribute offsets below, so the layout is fixed: the static_asserts guard
// it against a reordered or padded field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "math/Vector.h"

namespace lantern {

struct MeshVertex {
    Vector3 position{0, 0, 0};
    Vector3 tangent{0, 0, 0};
    Vector3 binormal{0, 0, 0};
    Vector3 normal{0, 0, 1};
    // R, G, B, A: the little-endian word 0xFF000000 by default (opaque black).
    std::array<uint8_t, 4> colour{0, 0, 0, 255};
    Vector2 uv0{0, 0};
    Vector2 uv1{0, 0};
};

// The form every primitive and modifier builds with: tangent and binormal zero.
inline MeshVertex makeVertex(Vector3 position, Vector3 normal, std::array<uint8_t, 4> colour, Vector2 uv0,
                             Vector2 uv1) {
    MeshVertex v;
    v.position = position;
    v.normal = normal;
    v.colour = colour;
    v.uv0 = uv0;
    v.uv1 = uv1;
    return v;
}

inline constexpr std::array<uint8_t, 4> kDefaultVertexColour{0, 0, 0, 255};

// The GL array stride and the byte offset of each attribute.
inline constexpr size_t kMeshVertexStride = 68;
inline constexpr size_t kPositionOffset = 0;
inline constexpr size_t kTangentOffset = 12;
inline constexpr size_t kBinormalOffset = 24;
inline constexpr size_t kNormalOffset = 36;
inline constexpr size_t kColourOffset = 48;
inline constexpr size_t kUv0Offset = 52;
inline constexpr size_t kUv1Offset = 60;

static_assert(sizeof(MeshVertex) == kMeshVertexStride, "MeshVertex must stay 68 bytes: it is the GL stride");
static_assert(offsetof(MeshVertex, position) == kPositionOffset);
static_assert(offsetof(MeshVertex, tangent) == kTangentOffset);
static_assert(offsetof(MeshVertex, binormal) == kBinormalOffset);
static_assert(offsetof(MeshVertex, normal) == kNormalOffset);
static_assert(offsetof(MeshVertex, colour) == kColourOffset);
static_assert(offsetof(MeshVertex, uv0) == kUv0Offset);
static_assert(offsetof(MeshVertex, uv1) == kUv1Offset);
static_assert(std::is_trivially_copyable_v<MeshVertex>, "vertex arrays are copied bytewise");

} // namespace lantern
