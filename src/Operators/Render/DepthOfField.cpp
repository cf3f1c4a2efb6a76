/*
 * Blends a sharp and a blurred picture per pixel in one pass, weighted by the eye distance
 * recovered from the sharp scene's depth texture. The pass takes three textures, so it is
 * described here in full rather than left to the usual one-input form.
 */
#include "Operators/Render/DepthOfField.h"

#include "Operators/Render/EffectShaderText.h"
#include "glsl/Program.h"

namespace lantern {

// params = (focus distance, focus range, near, far / (far - near)).
const char* const DepthOfField::kFragmentShader = R"glsl(
uniform sampler2D inputTexture;
uniform sampler2D blurTexture;
uniform sampler2D depthTexture;
uniform vec4 params;
)glsl" LANTERN_GLSL_DEPTH R"glsl(void main()
{
  vec2 st = gl_TexCoord[0].st;
  float depth = decodeDepth(texture2D(depthTexture, st).xyz);
  float sceneZ = eyeDistance(depth, params.z, params.w);
  float blurFactor = clamp(abs(sceneZ - params.x) / params.y, 0.0, 1.0);
  vec4 sceneTexel = texture2D(inputTexture, st);
  vec4 blurTexel = texture2D(blurTexture, st);
  gl_FragColor = vec4(mix(sceneTexel, blurTexel, blurFactor).xyz, 1.0);
}
)glsl";

// Near 1 and far 5 give 5 / 4 = 1.25.
float depthFarRatio(float nearPlane, float farPlane) {
    return static_cast<float>(double(farPlane) / (double(farPlane) - double(nearPlane)));
}

void DepthOfField::renderEffect() {
    RenderOperator* scene = renderInput(*this, 0);
    RenderOperator* blurred = renderInput(*this, 1);
    if (!scene || !blurred) return;
    EffectPass pass;
    pass.program = programFor(kFragmentShader);
    // The order fixes the texture units, which the sampler uniforms below must match.
    pass.textures = {scene->getTexture(), scene->getDepthTexture(), blurred->getTexture()};
    pass.target = targetOfSize(scene->getSize());
    pass.clearColor = {{0, 0, 0, 1}};
    pass.savedState = GL_ALL_ATTRIB_BITS;
    pass.uniforms = [this](GLuint shader) {
        setUniformInt(shader, "inputTexture", 0);
        setUniformInt(shader, "depthTexture", 1);
        setUniformInt(shader, "blurTexture", 2);
        const auto clip = clipRange.getComponents();
        // With focus distance 10 and range 5, a pixel at eye distance 12 gets |12 - 10| / 5 = 0.4
        // of the blurred picture.
        setUniformVec4(shader, "params", focusDistance.getValue(), focusRange.getValue(), clip[0],
                       depthFarRatio(clip[0], clip[1]));
    };
    runEffectPass(pass);
}

} // namespace lantern
