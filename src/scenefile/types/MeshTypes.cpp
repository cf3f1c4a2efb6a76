// Mesh operators: primitives, the embedded mesh and the modifiers. The
// classes live in Operators/Mesh and register themselves by these ids.

#include "scenefile/TypeTable.h"

namespace lantern {

void addMeshTypes(std::vector<OperatorType>& t) {
    using K = ParamKind;
    // The rows read as a table; the formatter would scatter them.
    // clang-format off

    // Ring around the z axis; angles in degrees, segments ring x tube.
    t.push_back({39, "Torus", Family::Mesh, {},
                 {{"segments", K::Vector2Int, {16, 8}},
                  {"radii", K::Vector2Float, {1, 0.25f}},
                  {"sweepAngle", K::Vector2Float, {360, 360}},
                  {"startAngle", K::Vector2Float}}});

    // Grid of quads in the x-y plane, facing +z.
    t.push_back({42, "Plane", Family::Mesh, {},
                 {{"gridPoints", K::Vector2Int, {2, 2}}, {"size", K::Vector2Float, {1, 1}}}});

    // Vertices and faces stored in the file; no parameters.
    t.push_back({50, "ExternalMesh", Family::Mesh, {}, {}, SpecialRecord::Mesh});

    // Box centred on the origin, each face a grid of quads.
    t.push_back({66, "Cube", Family::Mesh, {},
                 {{"gridPoints", K::Vector3Int, {2, 2, 2}}, {"size", K::Vector3Float, {1, 1, 1}}}});

    // Copies of the input along a chained step transform, uv0 shifted per copy.
    t.push_back({67, "MeshMultiply", Family::Mesh, {},
                 {{"copies", K::Int, {1}},
                  {"translationStep", K::Vector3Float},
                  {"rotationStep", K::Vector3Float},
                  {"scaleStep", K::Vector3Float, {1, 1, 1}},
                  {"uvStep", K::Vector2Float}}});

    // Affine transform of the input about a pivot; rotation in radians.
    t.push_back({68, "MeshTransform", Family::Mesh, {},
                 {{"translation", K::Vector3Float},
                  {"rotation", K::Vector3Float},
                  {"scale", K::Vector3Float, {1, 1, 1}},
                  {"pivot", K::Vector3Float}}});

    // Concatenation of any number of meshes.
    t.push_back({81, "MeshAdd", Family::Mesh, {}, {}});

    // Pushes each face away from the centre by noise x amount + offset.
    t.push_back({82, "MeshExplode", Family::Mesh, {},
                 {{"seed", K::Int},
                  {"amount", K::Float},
                  {"unused1", K::Float},
                  {"center", K::Vector3Float},
                  {"offset", K::Float}}});

    // As MeshMultiply, with seeded per-copy jitter and no uv step.
    t.push_back({91, "MeshMultiplyRandom", Family::Mesh, {},
                 {{"copies", K::Int, {1}},
                  {"translationStep", K::Vector3Float},
                  {"rotationStep", K::Vector3Float},
                  {"scaleStep", K::Vector3Float, {1, 1, 1}},
                  {"translationJitter", K::Vector3Float},
                  {"rotationJitter", K::Vector3Float},
                  {"scaleJitter", K::Vector3Float},
                  {"seed", K::Int}}});

    // Independent segments along the x axis, centred.
    t.push_back({107, "Line", Family::Mesh, {},
                 {{"segments", K::Int, {1}},
                  {"length", K::Float, {1}},
                  {"uvStart", K::Vector2Float},
                  {"uvEnd", K::Vector2Float, {1, 0}}}});

    // Bends the mesh along a path spline (CPU side); angles in degrees.
    t.push_back({108, "MeshWireDeform", Family::Mesh, {},
                 {{"mapAxis", K::Vector3Float, {0, 1, 0}},
                  {"upAxis", K::Vector3Float, {0, 0, 1}},
                  {"uStart", K::Float},
                  {"uLength", K::Float, {1}},
                  {"directionStep", K::Float, {0.01f}},
                  {"scale", K::Float, {1}},
                  {"deltaScale", K::Float},
                  {"rotation", K::Float},
                  {"deltaRotation", K::Float}}});
    // clang-format on
}

} // namespace lantern
