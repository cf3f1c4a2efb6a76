/*
 * Samples one or two splines into a float texture four texels wide and binds it with a GLSL
 * program around the child's draw, so that the vertex stage can place each vertex on the curve.
 * Outside the setup pass draw calls update, which while dirty runs createProgram: that copies
 * parameters into members, builds the program and refreshes the texture, and draw then sends the
 * members as uniforms. The point size parameters skip the copy and are read at each draw. The
 * texture's height and the resolution uniform have to agree, so both come from resolution_.
 * Program, texture and drawing all need a current GL context.
 */
#include "Operators/Scene/SceneWireDeform.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>

#include <algorithm>
#include <string>

#include "Operators/Scene/SceneFamilyState.h"
#include "Operators/Spline/SplineOperator.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"

namespace lantern {

// Shared by both stages after the version line: "#define GLOSS_MAP 1" or
// an empty line.
// Vertex stage: the vertex in the map system; its y picks the place along
// the path (a row pair of the spline texture, interpolated), x and z span
// the frame there: direction, up, their cross, scaled and turned about the
// direction. Lit like fixed-function point lights 0 and 1.
const char* const kWireDeformVertexShader = R"(
uniform sampler2D colorMap;
#ifdef GLOSS_MAP
uniform sampler2D glossMap;
#endif
uniform sampler2D splineDataTexture2;

uniform mat4 mapAxisTObject;
uniform mat4 matCameraTObject;
uniform mat4 matObjectTCamera;
uniform vec3 upAxis;
uniform float uStart;
uniform float uLength;
uniform int resolution;
uniform vec2 splineValueRange;
uniform float scale;
uniform float deltaScale;
uniform float rotation;
uniform float deltaRotation;
uniform float deltaOrigin;
uniform float pointSizeScale;
uniform float pointSizeRangeMin;
uniform float pointSizeRangeMax;

varying vec4 Ambient;
varying vec4 Diffuse;
varying vec4 Specular;

void pointLight(in int i, in vec3 normal, in vec3 eye, in vec3 ecPosition3)
{
    vec3 VP = vec3(gl_LightSource[i].position) - ecPosition3;
    float d = length(VP);
    VP = normalize(VP);
    float attenuation = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                               gl_LightSource[i].quadraticAttenuation * d * d);
    float nDotVP = max(0.0, dot(normal, VP));
    float nDotHV = max(0.0, dot(normal, normalize(VP + eye)));
    float pf = 0.0;
    if (nDotVP != 0.0)
        pf = pow(nDotHV, gl_FrontMaterial.shininess);
    Ambient += gl_LightSource[i].ambient * attenuation;
    Diffuse += gl_LightSource[i].diffuse * nDotVP * attenuation;
    Specular += gl_LightSource[i].specular * pf * attenuation;
}

void fixedLight(in vec3 normal, in vec4 ecPosition)
{
    vec3 ecPosition3 = ecPosition.xyz / ecPosition.w;
    vec3 eye = -normalize(ecPosition3);
    Ambient = vec4(0.0);
    Diffuse = vec4(0.0);
    Specular = vec4(0.0);
    pointLight(0, normal, eye, ecPosition3);
    pointLight(1, normal, eye, ecPosition3);
}

// v turned by angle radians about the axis through the origin.
vec3 rotate(vec3 v, vec3 axis, float angle)
{
    vec3 u = normalize(axis);
    vec3 along = u * dot(v, u);
    vec3 across = v - along;
    float rho = length(across);
    if (rho < 0.001)
        return v;
    vec3 n = normalize(cross(u, across));
    return along + across * cos(angle) + n * (rho * sin(angle));
}

// The spline texture read between two rows: f is where pos lies between
// row k (at k / resolution) and the row above it, which are read at their
// lower edges and mixed.
vec3 texture2DYLinear(sampler2D tex, vec2 pos)
{
    float pixelHeight = 1.0 / float(resolution);
    float f = fract(pos.y * float(resolution));
    pos.y = pos.y - f / float(resolution);
    vec3 a = texture2D(tex, pos).rgb;
    vec3 b = texture2D(tex, pos + vec2(0.0, pixelHeight)).rgb;
    return mix(a, b, f);
}

void main()
{
    // Sampled once so that every driver keeps the texture units in the program.
    vec4 keep = texture2D(colorMap, vec2(0.5)) * 0.0;
#ifdef GLOSS_MAP
    keep += texture2D(glossMap, vec2(0.5)) * 0.0;
#endif

    mat4 M = mapAxisTObject * (matObjectTCamera * gl_ModelViewMatrix);
    vec4 p = M * gl_Vertex;
    vec4 nrm = M * vec4(gl_Normal, 0.0);

    float along = p.y * uLength;
    float t = uStart + along;
    float s = scale + (along - deltaOrigin) * deltaScale;
    float r = rotation + (along - deltaOrigin) * deltaRotation;
    t = (t - splineValueRange.x) / (splineValueRange.y - splineValueRange.x);
    float pixelHeight = 1.0 / float(resolution);
    t = clamp(t, pixelHeight / 2.0, 1.0 - pixelHeight / 2.0);

    vec3 direction = normalize(texture2DYLinear(splineDataTexture2, vec2(0.375, t)));
    vec3 side = normalize(cross(direction, upAxis));
    vec3 up = cross(side, direction);
    vec3 extra = texture2DYLinear(splineDataTexture2, vec2(0.625, t));
    mat4 F = mat4(1.0);
    F[0] = vec4((s + extra.x) * rotate(side, direction, r), 0.0);
    F[1] = vec4(direction, 0.0);
    F[2] = vec4((s + extra.y) * rotate(up, direction, r), 0.0);
    F[3] = vec4(texture2DYLinear(splineDataTexture2, vec2(0.125, t)), 1.0);

    p.y = 0.0;
    vec4 pos = F * p;
    vec4 ecPosition = matCameraTObject * pos + keep;
    gl_FogFragCoord = abs(ecPosition.z);
    gl_Position = gl_ProjectionMatrix * ecPosition;
    float fade = clamp(gl_Position.z / pointSizeRangeMax, 0.0, 1.0);
    gl_PointSize = pow(pointSizeRangeMin, 1.0 - fade) * pointSizeScale;

    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;

    F[3][3] = 0.0;
    vec3 normal = normalize((matCameraTObject * vec4((F * nrm).xyz, 0.0)).xyz);
    fixedLight(normal, ecPosition);
}
)";

// Fragment stage: scene ambient, the lights' ambient, diffuse times the
// colour map, specular times the gloss map (or 1), emission times the
// colour map, then linear fog.
const char* const kWireDeformFragmentShader = R"(
uniform sampler2D colorMap;
#ifdef GLOSS_MAP
uniform sampler2D glossMap;
#endif

varying vec4 Ambient;
varying vec4 Diffuse;
varying vec4 Specular;

void main()
{
    vec4 texColor = texture2D(colorMap, gl_TexCoord[0].st);
#ifdef GLOSS_MAP
    float gloss = texture2D(glossMap, gl_TexCoord[0].st).r;
#else
    float gloss = 1.0;
#endif
    vec4 color = gl_FrontMaterial.ambient * gl_LightModel.ambient + Ambient * gl_FrontMaterial.ambient +
                 Diffuse * gl_FrontMaterial.diffuse * texColor + Specular * gl_FrontMaterial.specular * gloss;
    color += gl_FrontMaterial.emission * texColor;
    float fog = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, color.rgb, fog), color.a);
}
)";

namespace {

// GLSL wants the version directive before any other code, so it is kept apart from the shader
// bodies and the define can be put between the two.
constexpr const char* kVersionLine = "#version 120\n";
// What comes after the version line in both stages: the gloss map on or off.
const char* glossPrefix(bool gloss) {
    // Both answers are exactly one line long, so a line number in a compile log points at the same
    // source line with and without the gloss map.
    return gloss ? "#define GLOSS_MAP 1\n" : "\n";
}
// Units 0 and 1 belong to the colour and gloss maps of the nodes around this one, so the spline
// rows take the next unit.
constexpr int32_t kSplineTextureUnit = 2;
// Rounded to four decimals: 180 degrees become 3.1416 and not 3.14159, so a more exact constant
// would shift the turned frames slightly.
constexpr double kDemoPi = 3.1416;

float radians(float degrees) {
    return static_cast<float>(degrees * kDemoPi / 180.0);
}

bool vertexTexturesAvailable() {
    // Starts at 0 so that a query that writes nothing counts as no vertex texture units.
    GLint units = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &units);
    return units > 0;
}

} // namespace

std::vector<float> sampleSplineRows(SplineOperator& path, SplineOperator* extra, int32_t resolution,
                                    Vector2 range, float step) {
    // The step below divides by rows - 1, which would be zero for a single row.
    const int32_t rows = std::max(resolution, 2);
    // The zero fill supplies the fourth texel, floats 9 to 11, which the loop never writes.
    std::vector<float> out(size_t(rows) * 12, 0.0f);
    for (int32_t i = 0; i < rows; ++i) {
        // Both ends of the range are sampled: range 0 to 2 with 5 rows gives u = 0, 0.5, 1, 1.5
        // and 2. The sum is done in double and rounded once, at the end.
        const float u =
            static_cast<float>(range.x + double(i) / double(rows - 1) * (double(range.y) - double(range.x)));
        const Vector3 p = path.getPoint(u);
        // A forward difference, so the last row asks the path for a point one step past range.y.
        // The step has to be non-zero, or the two points coincide and there is no direction to
        // normalize.
        Vector3 direction = path.getPoint(u + step) - p;
        direction.normalize();
        const Vector3 e = extra ? extra->getPoint(u) : Vector3{0, 0, 0};
        float* row = &out[size_t(i) * 12];
        row[0] = p.x, row[1] = p.y, row[2] = p.z;
        row[3] = direction.x, row[4] = direction.y, row[5] = direction.z;
        row[6] = e.x, row[7] = e.y, row[8] = e.z;
    }
    return out;
}

// Crossing twice makes x and z perpendicular to the map axis even when upAxis is not; upAxis must
// only not be parallel to it, or the first cross product is zero. With mapAxis (0, 0, 1) and
// upAxis (0, 1, 0), x is (-1, 0, 0) and z is (0, 1, 0), so an object's z becomes the position
// along the path.
Matrix4 wireMapMatrix(Vector3 mapAxis, Vector3 upAxis) {
    Vector3 x = cross(mapAxis, upAxis);
    x.normalize();
    const Vector3 z = cross(x, mapAxis);
    Matrix4 m;
    m.m[0] = x.x, m.m[1] = x.y, m.m[2] = x.z;
    m.m[4] = mapAxis.x, m.m[5] = mapAxis.y, m.m[6] = mapAxis.z;
    m.m[8] = z.x, m.m[9] = z.y, m.m[10] = z.z;
    // The rigid inverse transposes the rotation part, which equals the true inverse only for unit
    // columns at right angles, so mapAxis is expected to have length 1.
    rigidInverse(m);
    return m;
}

// The object count drops only if a texture was made, which keeps it in step with the increment in
// buildSplineTexture.
SceneWireDeform::~SceneWireDeform() {
    if (splineTexture_) {
        glDeleteTextures(1, &splineTexture_);
        sceneFamilyState().liveGlObjects -= 1;
    }
}

void SceneWireDeform::update() {
    if (!isDirty()) return;
    clearDirty();
    // The dirty flag is already cleared here, so a node with another number of inputs builds
    // nothing and does not try again until something marks it dirty.
    if (inputs.size() == 2 || inputs.size() == 3) createProgram();
}

std::vector<ShaderSource> SceneWireDeform::shaderSources() const {
    std::vector<ShaderSource> sources;
    // Lists both variants whatever glossMap says, the plain one first. Each text is version line,
    // prefix and body joined in the order in which createProgram hands the same pieces to build.
    for (bool gloss : {false, true}) {
        const std::string head = std::string(kVersionLine) + glossPrefix(gloss);
        sources.push_back({gloss ? "SceneWireDeform, gloss map" : "SceneWireDeform",
                           head + kWireDeformVertexShader, head + kWireDeformFragmentShader});
    }
    return sources;
}

void SceneWireDeform::createProgram() {
    // Indexes the first input directly, so it relies on update having checked the input count.
    if (inputs[0] && inputs[0]->isDirty()) inputs[0]->update();

    upAxis_ = upAxis.getVector();
    uStart_ = uStart.getValue();
    uLength_ = uLength.getValue();
    // The sampling divides by resolution - 1: fewer than two rows are two.
    resolution_ = std::max(resolution.getValue(), 2);
    // The rows are the height of a texture: no more than the driver makes.
    GLint maxRows = 0;
    // maxRows stays 0 if the query gives nothing, and the test below then leaves the resolution as
    // it is.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxRows);
    if (maxRows >= 2 && resolution_ > maxRows) {
        if (!warnedResolution_)
            std::fprintf(stderr,
                         "lantern: warning: SceneWireDeform: a resolution of %d rows is past the driver's "
                         "largest texture of %d; %d rows are sampled\n",
                         resolution_, maxRows, maxRows);
        // Set once and never cleared, so a resolution that stays too high does not print at every
        // rebuild. The limit itself is applied each time.
        warnedResolution_ = true;
        resolution_ = maxRows;
    }
    // The vertex shader divides by the difference of these two ends, so they must not be equal.
    const auto range = splineValueRange.getComponents();
    range_ = {range[0], range[1]};
    step_ = directionStep.getValue();
    scale_ = scale.getValue();
    deltaScale_ = deltaScale.getValue();
    // Angles are turned into radians here, the per-unit change as well as the start value, because
    // the shader passes their sum straight to sin and cos.
    rotation_ = radians(rotation.getValue());
    deltaRotation_ = radians(deltaRotation.getValue());
    deltaOrigin_ = deltaOrigin.getValue();
    map_ = wireMapMatrix(mapAxis.getVector(), upAxis_);

    // One program per gloss setting of this node, made again only when
    // the setting changes.
    const int32_t gloss = glossMap.getValue() != 0 ? 1 : 0;
    // Released first because the next test builds only when no attempt is on record. A build that
    // failed also counts as tried, so it is not repeated at every update with the same gloss
    // setting.
    if (program_.tried() && gloss != programGloss_) program_.release();
    // Without vertex texture units nothing is compiled, program() stays empty and draw stops
    // before the child.
    if (!program_.tried() && vertexTexturesAvailable()) {
        const char* prefix = glossPrefix(gloss != 0);
        program_.build({kVersionLine, prefix, kWireDeformVertexShader},
                       {kVersionLine, prefix, kWireDeformFragmentShader});
        programGloss_ = gloss;
    }

    buildSplineTexture();
}

void SceneWireDeform::buildSplineTexture() {
    auto* path = inputAs<SplineOperator>(1);
    auto* extra = inputs.size() == 3 ? inputAs<SplineOperator>(2) : nullptr;
    if (!path) return;
    const int32_t pathVersion = path->getVersion();
    const int32_t extraVersion = extra ? extra->getVersion() : -1;
    // Other parameters, such as scale or rotation, reach the shader as uniforms only, so changing
    // them gets here but keeps the texture. An absent extra spline counts as version -1, so adding
    // or removing one is seen as a change.
    if (pathVersion == seenPath_ && extraVersion == seenExtra_ &&
        resolution.getVersion() == seenResolution_ && splineValueRange.getVersion() == seenRange_ &&
        directionStep.getVersion() == seenStep_)
        return;
    seenPath_ = pathVersion;
    seenExtra_ = extraVersion;
    seenResolution_ = resolution.getVersion();
    seenRange_ = splineValueRange.getVersion();
    seenStep_ = directionStep.getVersion();
    // Both splines have to be up to date before getPoint is called on them below.
    if (path->isDirty()) path->update();
    if (extra && extra->isDirty()) extra->update();

    // The rows on the CPU and their texture in GL (12 floats a row each).
    splineMemory_.resize(size_t(std::max(resolution_, 2)) * 12 * sizeof(float) * 2,
                         "SceneWireDeform's spline rows");
    const std::vector<float> rows = sampleSplineRows(*path, extra, resolution_, range_, step_);
    // The old texture goes before its name is overwritten by glGenTextures, which would otherwise
    // leak it.
    if (splineTexture_) {
        glDeleteTextures(1, &splineTexture_);
        sceneFamilyState().liveGlObjects -= 1;
    }
    // Declared before the binding scope so that it is undone after it: the earlier binding comes
    // back while the spline unit is still the active one.
    ActiveTextureScope unit(GL_TEXTURE0 + kSplineTextureUnit);
    glGenTextures(1, &splineTexture_);
    sceneFamilyState().liveGlObjects += 1;
    TextureBindingScope bound(splineTexture_);
    // No filtering by GL, since the shader reads two rows and mixes them itself. Linear filtering
    // across would also blend neighbouring texels, which hold different things: point, direction
    // and extra scale.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    // The upper of the two rows read can lie past the end: with 4 rows t stops at 0.875, the lower
    // row is read at 0.75 and the upper at 1.0. Clamping gives the last row again, where repeating
    // would give the first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // A float format keeps coordinates outside 0 to 1 and negative directions unclamped. A row is
    // 48 bytes, a multiple of every unpack alignment GL has, so the packed vector needs no
    // padding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, 4, resolution_, 0, GL_RGB, GL_FLOAT, rows.data());
    ++textureBuilds_;
}

void SceneWireDeform::draw(SceneDrawContext& context) {
    if (inputs.size() != 2 && inputs.size() != 3) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // Comes before update, so drawing in the setup pass does not itself build the program or the
    // texture.
    if (context.pass == kSetupPass) {
        child->draw(context);
        return;
    }
    update();
    const GLuint program = program_.program();
    // The child is left out altogether here rather than drawn unbent.
    if (!program || !splineTexture_) return;

    // Covers the point size switch enabled further down, along with attributes the child changes.
    AttribScope saved(GL_ALL_ATTRIB_BITS);
    ProgramScope use(program);
    TextureUnitScope spline(GL_TEXTURE0 + kSplineTextureUnit, splineTexture_);
    setUniformInt(program, "splineDataTexture2", kSplineTextureUnit);
    setUniformMatrix4(program, "mapAxisTObject", map_.m);
    setUniformVec3(program, "upAxis", upAxis_.x, upAxis_.y, upAxis_.z);
    setUniformFloat(program, "uStart", uStart_);
    setUniformFloat(program, "uLength", uLength_);
    setUniformInt(program, "resolution", resolution_);
    setUniformVec2(program, "splineValueRange", range_.x, range_.y);
    setUniformFloat(program, "scale", scale_);
    setUniformFloat(program, "deltaScale", deltaScale_);
    setUniformFloat(program, "rotation", rotation_);
    setUniformFloat(program, "deltaRotation", deltaRotation_);
    setUniformFloat(program, "deltaOrigin", deltaOrigin_);
    Matrix4 cameraTObject;
    // Taken before the child adds its own transforms. The shader multiplies gl_ModelViewMatrix by
    // the inverse of this matrix, which leaves just the transforms below this node; they move the
    // mesh before it is bent, and this matrix is applied after.
    glGetFloatv(GL_MODELVIEW_MATRIX, cameraTObject.m);
    setUniformMatrix4(program, "matCameraTObject", cameraTObject.m);
    // The rigid inverse (the transposed rotation part), which undoes a
    // rotation above this node but not a scale: the bent shape grows with it.
    Matrix4 objectTCamera = cameraTObject;
    rigidInverse(objectTCamera);
    setUniformMatrix4(program, "matObjectTCamera", objectTCamera.m);
    // Sampler uniforms hold unit numbers, not texture names; these match the units on which
    // SetTexture binds.
    setUniformInt(program, "colorMap", 0);
    setUniformInt(program, "glossMap", 1);
    setUniformFloatFrom(program, "pointSizeScale", pointSizeScale);
    setUniformFloatFrom(program, "pointSizeRangeMin", pointSizeRangeMin);
    setUniformFloatFrom(program, "pointSizeRangeMax", pointSizeRangeMax);
    // GL ignores the gl_PointSize written by the vertex shader unless this is enabled.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // The child sees unit 2 active; the unit from before comes back after.
    child->draw(context);
}

} // namespace lantern
