#include "Operators/Scene/SceneTransform.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <optional>

#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

Matrix4 translationMatrix(Vector3 t) {
    Matrix4 m;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

// The texture matrix of one unit pushed and multiplied by m; popped on
// that unit again at the end of the scope (leaving that unit active and
// the texture stack selected: the caller restores both).
class TextureMatrixPush {
  public:
    TextureMatrixPush(GLenum unit, const Matrix4& m) : unit_(unit) {
        gl::glActiveTexture(unit);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glMultMatrixf(m.m);
    }
    ~TextureMatrixPush() {
        gl::glActiveTexture(unit_);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    TextureMatrixPush(const TextureMatrixPush&) = delete;
    TextureMatrixPush& operator=(const TextureMatrixPush&) = delete;

  private:
    GLenum unit_;
};

} // namespace

void SceneTransform::update() {
    clearDirty();
    if (inputs.size() != 1) return;
    updateDirtyInputs();
    if (ownerSetsMatrix_) return;
    const Vector3 p = pivot.getVector();
    Matrix4 s;
    setDiagonal(s, scale.getVector());
    Matrix4 m = multiply(translationMatrix(translation.getVector()), translationMatrix(p));
    m = multiply(m, rotationFromEuler(rotation.getVector()));
    m = multiply(m, s);
    matrix_ = multiply(m, translationMatrix(Vector3{-p.x, -p.y, -p.z}));
}

void SceneTransform::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    const Vector3 s = scale.getVector();
    const Vector3 outer = context.tangentScale;
    ContextOverride tangentScale(context.tangentScale, Vector3{outer.x * s.x, outer.y * s.y, outer.z * s.z});
    MatrixScope modelview(GL_MODELVIEW);
    glMultMatrixf(matrix_.m);
    child->draw(context);
}

void SceneTransformUV::update() {
    clearDirty();
    if (inputs.size() != 1) return;
    updateDirtyInputs();
    unit_ = unit.getValue();
    matrix_ = composeTRS(translation.getVector(), rotation.getVector(), scale.getVector());
}

void SceneTransformUV::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // The active unit is given back after the pops, the matrix mode
    // before the child as well; the child sees the last unit pushed.
    ActiveTextureScope keptUnit;
    MatrixModeScope keptMode(GL_TEXTURE);
    // A negative unit means units 0 and 1; unit 1 is popped before unit 0.
    // A unit GL does not have is left alone.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    std::optional<TextureMatrixPush> first, second;
    if (unit_ < 0) {
        first.emplace(GL_TEXTURE0, matrix_);
        second.emplace(GL_TEXTURE1, matrix_);
    } else if (unit_ < units) {
        first.emplace(GL_TEXTURE0 + static_cast<GLenum>(unit_), matrix_);
    }
    MatrixModeScope childMode(keptMode.previous());
    child->draw(context);
}

} // namespace lantern
