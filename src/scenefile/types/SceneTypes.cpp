// Scene nodes: camera, lights and GL state, composition, mesh leaves and
// the shader-based effects. The classes live in Operators/Scene and
// register themselves by these ids.
//
// Int parameters that feed GL (blend factors and equations, depth and
// alpha functions, fog mode, wrap modes) hold GL enum values unchanged.

#include "scenefile/TypeTable.h"

namespace lantern {

void addSceneTypes(std::vector<OperatorType>& t) {
    using K = ParamKind;
    // The rows read as a table; the formatter would scatter them.
    // clang-format off

    // Draws the input at `index`; -2 the last one, -3 all of them.
    t.push_back({31, "SceneSwitch", Family::Scene, {}, {{"index", K::Int}}});

    // Projection, view and clear around one child. Roll in radians, field of
    // view in degrees (the full angle goes into the tangent). The class
    // starts every value at 0, which projects nothing (a zero zoom is an
    // infinite frustum, a zero field of view, aspect or near plane an empty
    // one); a text that leaves them out gets a 60 degree view at 16:9 from
    // 0.1 to 100, zoom 1.
    t.push_back({32, "Camera", Family::Scene, {},
                 {{"unused1", K::Int},
                  {"eye", K::Vector3Float},
                  {"target", K::Vector3Float},
                  {"roll", K::Float},
                  {"unused2", K::Vector3Float},
                  {"fieldOfView", K::Float, {60}},
                  {"zoom", K::Vector2Float, {1, 1}},
                  {"lensShift", K::Vector2Float},
                  {"aspectRatio", K::Float, {1.7777778f}},
                  {"clearFlags", K::Int},
                  {"clearColor", K::Color},
                  {"near", K::Float, {0.1f}},
                  {"far", K::Float, {100}},
                  {"eyeOffset", K::Vector3Float},
                  {"targetOffset", K::Vector3Float}}});

    // Draws all its children in order.
    t.push_back({33, "SceneAdd", Family::Scene, {}, {}});

    // Front-face material for its children.
    t.push_back({34, "Material", Family::Scene, {},
                 {{"ambient", K::Color},
                  {"diffuse", K::Color},
                  {"specular", K::Color},
                  {"emission", K::Color},
                  {"shininess", K::Float},
                  {"vertexColors", K::Int},
                  {"allowBlending", K::Int}}});

    // Separate blend factors and equations; only applied under a Material
    // that allows blending.
    t.push_back({35, "SceneBlendMode", Family::Scene, {},
                 {{"srcColorFactor", K::Int},
                  {"srcAlphaFactor", K::Int},
                  {"dstColorFactor", K::Int},
                  {"dstAlphaFactor", K::Int},
                  {"colorEquation", K::Int},
                  {"alphaEquation", K::Int}}});

    // Binds a render result's texture on unit 0 or 1 for the child.
    t.push_back({36, "SetTexture", Family::Scene, {},
                 {{"unit", K::Int}, {"unused1", K::Int}, {"wrapS", K::Int}, {"wrapT", K::Int}}});

    // Copies of the child along a chained step transform with seeded jitter.
    // The class starts its step scale at 0, as every value does that a file
    // leaves unset; a text without `scaleStep` gets 1, 1, 1.
    t.push_back({37, "SceneMultiply", Family::Scene, {},
                 {{"copies", K::Int},
                  {"translationStep", K::Vector3Float},
                  {"rotationStep", K::Vector3Float},
                  {"scaleStep", K::Vector3Float, {1, 1, 1}},
                  {"translationJitter", K::Vector3Float},
                  {"rotationJitter", K::Vector3Float},
                  {"scaleJitter", K::Vector3Float},
                  {"seed", K::Int}}});

    // Mesh leaf: uploads the input mesh and draws it; billboard 1 drops the
    // modelview rotation.
    t.push_back({38, "MeshToScene", Family::Scene, {}, {{"billboard", K::Int}}});

    // Modelview transform about a pivot; rotation in radians. The class
    // starts its scale at 0; a text without `scale` gets 1, 1, 1.
    t.push_back({40, "SceneTransform", Family::Scene, {},
                 {{"translation", K::Vector3Float},
                  {"rotation", K::Vector3Float},
                  {"scale", K::Vector3Float, {1, 1, 1}},
                  {"pivot", K::Vector3Float}}});

    // Fixed-function fog for its children.
    t.push_back({43, "Fog", Family::Scene, {},
                 {{"mode", K::Int},
                  {"color", K::Color},
                  {"density", K::Float},
                  {"start", K::Float},
                  {"end", K::Float}}});

    // Texture-matrix transform on unit 0 or 1 (negative: both). The class
    // starts its scale at 0; a text without `scale` gets 1, 1, 1.
    t.push_back({44, "SceneTransformUV", Family::Scene, {},
                 {{"unit", K::Int},
                  {"translation", K::Vector3Float},
                  {"rotation", K::Vector3Float},
                  {"scale", K::Vector3Float, {1, 1, 1}}}});

    // Depth test and write mode for the child (0 test+write, 1 test only, 2 off).
    t.push_back({47, "ZBuffer", Family::Scene, {}, {{"depthMode", K::Int}, {"depthFunction", K::Int}}});

    // Face culling, polygon mode, alpha test and line width for the children.
    t.push_back({49, "DrawStyle", Family::Scene, {},
                 {{"faces", K::Int},
                  {"polygonMode", K::Int},
                  {"alphaTest", K::Int},
                  {"alphaFunction", K::Int},
                  {"alphaReference", K::Float},
                  {"lineWidth", K::Float}}});

    // One user clip plane through a point, oriented by rotating +z; mode 2 = off.
    t.push_back({51, "SceneClipPlane", Family::Scene, {},
                 {{"point", K::Vector3Float}, {"rotation", K::Vector3Float}, {"mode", K::Int}}});

    // Per-pixel lighting with a normal map and parallax offset.
    t.push_back({52, "SceneNormalMapper", Family::Scene, {},
                 {{"parallaxScale", K::Float}, {"vertexColorIntensity", K::Float}}});

    // GL light at the node's origin; intensity scales ambient, diffuse,
    // specular. A text without `attenuation` gets constant 1 and no fall-off:
    // all zero would divide the light by 0.
    t.push_back({55, "PointLight", Family::Scene, {},
                 {{"ambient", K::Color},
                  {"diffuse", K::Color},
                  {"specular", K::Color},
                  {"intensity", K::Vector3Float},
                  {"attenuation", K::Vector3Float, {1, 0, 0}},
                  {"enabled", K::Int}}});

    // Camera-facing dust billboards wrapping around the camera, with an atlas
    // chosen by focus distance and a spherical shock wave.
    t.push_back({61, "SceneDustParticles", Family::Scene, {},
                 {{"count", K::Int},
                  {"seed", K::Int},
                  {"gridSize", K::Float},
                  {"sizeRange", K::Vector2Float},
                  {"offset", K::Vector3Float},
                  {"focusDistance", K::Float},
                  {"focusRange", K::Float},
                  {"textureCells", K::Vector2Int},
                  {"waveOffset", K::Vector3Float},
                  {"waveFrequency", K::Vector3Float},
                  {"waveAmplitude", K::Vector3Float},
                  {"waveCenter", K::Vector3Float},
                  {"waveCenterDist", K::Float},
                  {"waveThickness", K::Float},
                  {"waveIntensity", K::Float}}});

    // Pass-through; its two parameters are read but never used.
    t.push_back({69, "SceneMeasure", Family::Scene, {}, {{"unused1", K::Color}, {"unused2", K::Int}}});

    // Turns every mesh below it to face the target point.
    t.push_back({70, "ScenePointTo", Family::Scene, {}, {{"target", K::Vector3Float}}});

    // Bends the meshes below it along a path spline in the vertex shader;
    // angles in degrees.
    t.push_back({80, "SceneWireDeform", Family::Scene, {},
                 {{"mapAxis", K::Vector3Float},
                  {"upAxis", K::Vector3Float},
                  {"uStart", K::Float},
                  {"uLength", K::Float},
                  {"resolution", K::Int},
                  {"splineValueRange", K::Vector2Float},
                  {"directionStep", K::Float},
                  {"scale", K::Float},
                  {"deltaScale", K::Float},
                  {"rotation", K::Float},
                  {"deltaRotation", K::Float},
                  {"deltaOrigin", K::Float},
                  {"glossMap", K::Int},
                  {"pointSizeScale", K::Float},
                  {"pointSizeRangeMin", K::Float},
                  {"pointSizeRangeMax", K::Float}}});

    // Draws one child of its first input, chosen by index.
    t.push_back({95, "SceneExtract", Family::Scene, {}, {{"index", K::Int}}});

    // Spot light along +z, optionally casting a shadow map; without
    // `attenuation` as the point light.
    t.push_back({96, "SceneSpotLight", Family::Scene, {},
                 {{"ambient", K::Color},
                  {"diffuse", K::Color},
                  {"specular", K::Color},
                  {"intensity", K::Vector3Float},
                  {"attenuation", K::Vector3Float, {1, 0, 0}},
                  {"spotCutoff", K::Float},
                  {"spotExponent", K::Float},
                  {"enabled", K::Int},
                  {"castsShadow", K::Int},
                  {"shadowMapSize", K::Int},
                  {"polygonOffsetFactor", K::Float},
                  {"polygonOffsetUnits", K::Float}}});
    // clang-format on
}

} // namespace lantern
