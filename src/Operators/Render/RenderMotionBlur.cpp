#include "Operators/Render/RenderMotionBlur.h"

#include <cstring>

#include "Operators/Render/EffectShaderText.h"
#include "core/DemoContext.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/Program.h"
#include "math/Matrix4.h"

namespace lantern {

// The fragment goes from the current projection space back to the world
// and into last frame's projection space; half the difference, times the
// strength, is its velocity, the step between taps (at most maximalColor
// long).
const char* const RenderMotionBlur::kFragmentShader = R"glsl(#version 120
//#define ATI
uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
uniform float strength;
uniform float maximalColor;
uniform vec2 textureSize;
uniform mat4 matWorldTProjection;
uniform mat4 matPreviousProjectionTWorld;
)glsl" LANTERN_GLSL_BLUR_WEIGHT_QUEUE LANTERN_GLSL_DEPTH R"glsl(void main()
{
  BLUR_WEIGHTS;
  vec2 st = gl_TexCoord[0].st;
  float depth = decodeDepth(texture2D(depthTexture, st).xyz);
  vec4 viewTFragPos = vec4(gl_FragCoord.x*2.0/textureSize.x - 1.0, gl_FragCoord.y*2.0/textureSize.y - 1.0, depth, 1.0);
  vec4 worldTFragPos = matWorldTProjection * viewTFragPos;
  worldTFragPos /= worldTFragPos.w;
  vec4 viewTPreviousFragPos = matPreviousProjectionTWorld * worldTFragPos;
  viewTPreviousFragPos /= viewTPreviousFragPos.w;
  vec2 velocity = (viewTFragPos.xy - viewTPreviousFragPos.xy) / 2.0 * strength;
  if (abs(velocity.x) < 0.0001)
    velocity.x = 0.0;
  if (abs(velocity.y) < 0.0001)
    velocity.y = 0.0;
  vec4 color = texture2D(colorTexture, st) * WT_NORMALIZE;
  float l = length(velocity);
  if (l > 0.0 && l > maximalColor)
    velocity *= (maximalColor / l);
  vec2 dir = velocity;
  for (int i = 0; i < taps; i++)
  {
    color += texture2D(colorTexture, st + dir) * (WEIGHT * WT_NORMALIZE);
    color += texture2D(colorTexture, st - dir) * (WEIGHT * WT_NORMALIZE);
    dir += velocity;
    NEXT_WEIGHT;
  }
  gl_FragColor = color;
}
)glsl";

void RenderMotionBlur::readStamp(std::vector<uint64_t>& stamp) {
    EffectOperator::readStamp(stamp); // draws the scene first when it draws on demand
    const Operator* camera = demoContext().currentCamera();
    stamp.push_back(reinterpret_cast<uintptr_t>(camera));
    if (!camera) return;
    for (const Matrix4& m : {demoContext().getCameraMatrices(camera).inverse,
                             demoContext().getPreviousCameraMatrices(camera).viewProjection}) {
        for (int i = 0; i < 16; i += 2) {
            uint32_t a, b;
            std::memcpy(&a, &m.m[i], 4);
            std::memcpy(&b, &m.m[i + 1], 4);
            stamp.push_back(uint64_t(a) << 32 | b);
        }
    }
}

void RenderMotionBlur::renderEffect() {
    RenderOperator* scene = renderInput(*this, 0);
    if (!scene) return;
    const Vector2Int size = scene->getSize();
    FboTarget* own = targetOfSize(size);
    // The scene's images first: a scene drawn on demand stores its camera
    // now, and the depth must be unprojected with the camera it was drawn
    // with, not with the one of the frame before.
    const GLuint color = scene->getTexture();
    const GLuint depth = scene->getDepthTexture();
    const Operator* camera = demoContext().currentCamera();
    if (!camera) return; // the target keeps what it holds
    const Matrix4 worldFromProjection = demoContext().getCameraMatrices(camera).inverse;
    const Matrix4 previousProjectionFromWorld =
        demoContext().getPreviousCameraMatrices(camera).viewProjection;

    EffectPass pass;
    pass.program = vendorProgramFor(kFragmentShader);
    pass.textures = {{color, GL_CLAMP_TO_EDGE, GL_LINEAR}, {depth, GL_CLAMP_TO_EDGE, GL_LINEAR}};
    pass.target = own;
    pass.clearMask = GL_COLOR_BUFFER_BIT;
    pass.clearColor = {{0, 0, 0, 0}};
    pass.savedState = GL_ALL_ATTRIB_BITS;
    pass.uniforms = [&](GLuint shader) {
        setUniformInt(shader, "colorTexture", 0);
        setUniformInt(shader, "depthTexture", 1);
        setUniformFloatFrom(shader, "strength", strength);
        setUniformFloatFrom(shader, "maximalColor", maximalLength);
        setUniformVec2(shader, "textureSize", static_cast<float>(size.x), static_cast<float>(size.y));
        setUniformMatrix4(shader, "matWorldTProjection", worldFromProjection.m);
        setUniformMatrix4(shader, "matPreviousProjectionTWorld", previousProjectionFromWorld.m);
    };
    runEffectPass(pass);
}

} // namespace lantern
