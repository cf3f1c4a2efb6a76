/*
 * Draws a child scene with per-pixel normal-mapped lighting. draw brings the node up to date,
 * which builds the program at first need, then binds the program and two textures and leaves
 * attribute and uniform locations in the draw context. The meshes below read those locations to
 * feed tangents, binormals and the scale, so the child has to be drawn while the overrides are in
 * force. The vertex shader moves light and camera vectors into tangent space, and the fragment
 * shader lights the sampled normal there.
 */
#include "Operators/Scene/SceneNormalMapper.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/RenderOperator.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"

namespace lantern {

// Light positions and spot directions, the camera and the vertex go into
// tangent space (rows tangent, binormal, normal). Light 0's vector is
// scaled by the accumulated transform scale so that attenuation sees the
// distance as drawn.
const char* const kNormalMapperVertexShader = R"(#version 120
uniform int numLights;
uniform vec3 scale;

attribute vec3 tangent;
attribute vec3 binormal;

varying vec3 tbnTLightPosition0;
varying vec3 tbnTLightPosition1;
varying vec3 tbnTLightPosition2;
varying vec3 tbnTLightDir0;
varying vec3 tbnTLightDir1;
varying vec3 tbnTLightDir2;
varying vec4 objectTFragPosition;
varying vec4 vertexColor;
varying vec3 tbnTCameraPosition;

void main()
{
    gl_Position = ftransform();
    gl_FogFragCoord = abs((gl_ModelViewMatrix * gl_Vertex).z / gl_Vertex.w);
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;

    mat3 tbnTObject = transpose(mat3(tangent, binormal, gl_Normal));
    mat3 objectTView = mat3(gl_ModelViewMatrixInverse);

    vec4 light0 = gl_ModelViewMatrixInverse * gl_LightSource[0].position;
    tbnTLightPosition0 = tbnTObject * (scale * (light0 - gl_Vertex).xyz);
    tbnTLightDir0 = tbnTObject * (objectTView * gl_LightSource[0].spotDirection);

    tbnTLightPosition1 = vec3(0.0);
    tbnTLightDir1 = vec3(0.0);
    if (numLights > 1) {
        vec4 light1 = gl_ModelViewMatrixInverse * gl_LightSource[1].position;
        tbnTLightPosition1 = tbnTObject * (light1 - gl_Vertex).xyz;
        tbnTLightDir1 = tbnTObject * (objectTView * gl_LightSource[1].spotDirection);
    }
    tbnTLightPosition2 = vec3(0.0);
    tbnTLightDir2 = vec3(0.0);
    if (numLights > 2) {
        vec4 light2 = gl_ModelViewMatrixInverse * gl_LightSource[2].position;
        tbnTLightPosition2 = tbnTObject * (light2 - gl_Vertex).xyz;
        tbnTLightDir2 = tbnTObject * (objectTView * gl_LightSource[2].spotDirection);
    }

    tbnTCameraPosition = tbnTObject * (gl_ModelViewMatrixInverse[3] - gl_Vertex).xyz;
    vertexColor = gl_Color;
    objectTFragPosition = gl_Vertex;
}
)";

// Parallax-shifted lookups of the base and the normal map, then per light
// a diffuse and a half-vector specular term with attenuation and the spot
// cone, the material's emission and the scene ambient, optionally tinted
// by the vertex colour, then linear fog.
const char* const kNormalMapperFragmentShader = R"(#version 120
uniform sampler2D base;
uniform sampler2D normalMap;
uniform int numLights;
uniform vec2 parallaxScale;
uniform float vertexColorIntensity;

varying vec3 tbnTLightPosition0;
varying vec3 tbnTLightPosition1;
varying vec3 tbnTLightPosition2;
varying vec3 tbnTLightDir0;
varying vec3 tbnTLightDir1;
varying vec3 tbnTLightDir2;
varying vec4 objectTFragPosition;
varying vec4 vertexColor;
varying vec3 tbnTCameraPosition;

vec4 lightContribution(int i, vec3 lightPosition, vec3 lightDir, vec3 norm, vec3 cameraVector, vec4 baseColor)
{
    vec3 L = normalize(lightPosition);
    float dist = length(lightPosition);
    float nxDir = max(0.0, dot(norm, L));
    vec4 diffuse = gl_LightSource[i].diffuse * nxDir;
    float specularPower = 0.0;
    if (nxDir > 0.0)
        specularPower = pow(max(0.0, dot(norm, normalize(L + cameraVector))), gl_FrontMaterial.shininess);
    float attenuation = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist +
                               gl_LightSource[i].quadraticAttenuation * dist * dist);
    if (gl_LightSource[i].spotCutoff != 180.0) {
        float spotDot = dot(-L, normalize(lightDir));
        float factor = 0.0;
        if (spotDot > gl_LightSource[i].spotCosCutoff)
            factor = pow(spotDot, gl_LightSource[i].spotExponent);
        attenuation *= factor;
    }
    return gl_FrontMaterial.ambient * gl_LightSource[i].ambient * attenuation +
           gl_FrontMaterial.diffuse * (diffuse * baseColor * attenuation) +
           gl_FrontMaterial.specular * gl_LightSource[i].specular * specularPower * attenuation;
}

void main()
{
    vec3 cameraVector = normalize(tbnTCameraPosition);
    float height = texture2D(normalMap, gl_TexCoord[0].st).a;
    vec2 offset = vec2(height, height) * parallaxScale - parallaxScale * 0.5;
    vec2 st = gl_TexCoord[0].st + cameraVector.xy * offset;

    vec3 norm = texture2D(normalMap, st).rgb * 2.0 - 1.0;
    vec4 baseColor = texture2D(base, st);

    vec4 color = lightContribution(0, tbnTLightPosition0, tbnTLightDir0, norm, cameraVector, baseColor);
    if (numLights > 1)
        color += lightContribution(1, tbnTLightPosition1, tbnTLightDir1, norm, cameraVector, baseColor);
    if (numLights > 2)
        color += lightContribution(2, tbnTLightPosition2, tbnTLightDir2, norm, cameraVector, baseColor);
    color += gl_FrontMaterial.emission * baseColor + gl_FrontMaterial.ambient * gl_LightModel.ambient;
    if (vertexColorIntensity > 0.0)
        color.rgb *= vertexColorIntensity * vertexColor.rgb;

    float fog = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, color.rgb, fog), gl_FrontMaterial.diffuse.a * baseColor.a);
}
)";

namespace {

// Updates a dirty source before asking for its texture, so the result belongs to the current
// frame's content. Returns 0 when renderInput gives no operator for that input.
GLuint textureOf(Operator& owner, int32_t i) {
    RenderOperator* source = renderInput(owner, i);
    if (!source) return 0;
    if (source->isDirty()) source->update();
    return source->getTexture();
}

} // namespace

void SceneNormalMapper::update() {
    if (!isDirty()) return;
    // The flag is cleared whatever the number of inputs. With a count other than three nothing is
    // built, and the next attempt waits until the node is dirty again.
    clearDirty();
    if (inputs.size() == 3) createProgram();
}

std::vector<ShaderSource> SceneNormalMapper::shaderSources() const {
    return {{"SceneNormalMapper", kNormalMapperVertexShader, kNormalMapperFragmentShader}};
}

void SceneNormalMapper::createProgram() {
    // Repeats the test in update because this method is public and can be called directly.
    if (inputs.size() != 3) return;
    // Comes before the early return on purpose of order: the inputs still have to be refreshed on
    // later calls, when the program has already been tried.
    updateDirtyInputs();
    if (program_.tried()) return;
    program_.build({kNormalMapperVertexShader}, {kNormalMapperFragmentShader});
}

int32_t SceneNormalMapper::getChildCount() {
    return inputs.size() == 3 || inputs.size() == 4 ? 1 : 0;
}

SceneOperator* SceneNormalMapper::getChild(int32_t index) {
    // Going through getChildCount keeps the two methods in agreement, so walkScene sees no child
    // where the count is 0. The result can still be null, which walkScene skips.
    return index == 0 && getChildCount() == 1 ? sceneInput(0) : nullptr;
}

void SceneNormalMapper::draw(SceneDrawContext& context) {
    if (inputs.size() != 3) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // The setup pass returns before any program or texture work and hands the child an unaltered
    // context.
    if (context.pass == kSetupPass) {
        child->draw(context);
        return;
    }
    // Returns at once when the node is clean. It has to precede the program lookup, since the
    // first build happens inside it.
    update();
    const GLuint program = program_.program();
    // Without a program the child is not drawn in this pass at all; there is no fallback to
    // fixed-function lighting.
    if (!program) return;

    AttribScope saved(GL_ALL_ATTRIB_BITS);
    ProgramScope use(program);
    // Both sources are brought up to date before either unit is bound, so rendering done by an
    // update comes ahead of the bindings it could disturb.
    const GLuint baseTexture = textureOf(*this, 1);
    const GLuint normalTexture = textureOf(*this, 2);
    TextureUnitScope base(GL_TEXTURE0, baseTexture, true);
    TextureUnitScope normalMap(GL_TEXTURE1, normalTexture, true);
    // The sampler values are unit indices and must match GL_TEXTURE0 and GL_TEXTURE1 above.
    setUniformInt(program, "base", 0);
    setUniformInt(program, "normalMap", 1);

    // The parallax shift is given for the width; the height follows the
    // normal map's proportions.
    GLint width = 1, height = 1;
    // The query reads the 2D texture bound to the active unit, so it belongs after the normal
    // map's binding and before another unit is selected.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const float p = parallaxScale.getValue();
    // For a 512 x 256 map and p = 0.04 the shift is (0.04, 0.08). The shader centres it: height
    // 0.5 moves nothing, while heights 1 and 0 give x factors of 0.02 and -0.02. A height of zero
    // falls back to p and avoids the division.
    setUniformVec2(program, "parallaxScale", p, height > 0 ? p * float(width) / float(height) : p);
    // At 0 or below the shader skips the tint, so vertex colours have no effect.
    setUniformFloatFrom(program, "vertexColorIntensity", vertexColorIntensity);
    // The shader evaluates light 0 whatever this count is, adds light 1 above 1 and light 2 above
    // 2; a count of 5 therefore lights like 3.
    setUniformInt(program, "numLights", context.lightCount);

    // A location is passed down, not a value, because the scale accumulates in the transforms
    // below this node. Only light 0's vector uses it.
    ContextOverride scaleLocation(context.tangentScaleLocation, gl::glGetUniformLocation(program, "scale"));
    ContextOverride tangent(context.tangentLocation, gl::glGetAttribLocation(program, "tangent"));
    ContextOverride binormal(context.binormalLocation, gl::glGetAttribLocation(program, "binormal"));
    ContextOverride tangents(context.tangentAttributes, true);
    // Both maps are sampled with coordinates from unit 0, so that unit's coordinates are the ones
    // the meshes must supply.
    ContextOverride coords(context.textureUnits[0].coordsEnabled, true);
    // Must stay last: the scopes and overrides above end when this function returns.
    child->draw(context);
}

} // namespace lantern
