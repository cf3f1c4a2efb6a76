// The GL tools of the render family on a real context: the state scopes
// give back exactly what they found, the error check names the first place
// that found an error, and assertions stop on programming mistakes.

#include "RenderGl.h"

#include <string>

#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"

namespace lantern {
namespace {

using testing::FixedTexture;
using testing::Rgba;

class GlTools : public testing::RenderGl {
  protected:
    // The pieces of GL state the scopes promise to restore.
    struct State {
        GLint attribDepth, clientAttribDepth, matrixMode, activeUnit, program;
        GLint projectionDepth, textureDepth, modelviewDepth;
        bool operator==(const State&) const = default;
    };
    static State state() {
        return {integer(GL_ATTRIB_STACK_DEPTH),  integer(GL_CLIENT_ATTRIB_STACK_DEPTH),
                integer(GL_MATRIX_MODE),         integer(GL_ACTIVE_TEXTURE),
                integer(GL_CURRENT_PROGRAM),     integer(GL_PROJECTION_STACK_DEPTH),
                integer(GL_TEXTURE_STACK_DEPTH), integer(GL_MODELVIEW_STACK_DEPTH)};
    }
    static float matrixElement(GLenum which, int i) {
        GLfloat m[16];
        glGetFloatv(which, m);
        return m[i];
    }
    // A state that differs from GL's defaults, so that a scope resetting
    // to a default instead of restoring would show.
    void leaveDefaults() {
        glMatrixMode(GL_TEXTURE);
        gl::glActiveTexture(GL_TEXTURE2);
        program_ = buildFragmentProgram("void main() { gl_FragColor = vec4(1.0); }\n");
        gl::glUseProgram(program_.program);
    }
    void TearDown() override {
        gl::glUseProgram(0);
        gl::glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
        deleteProgram(program_);
        testing::RenderGl::TearDown();
    }

    BuiltProgram program_;
};

TEST_F(GlTools, AttribScopesRestoreTheGroupsTheyPushed) {
    leaveDefaults();
    const State before = state();
    {
        AttribScope saved(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), before.attribDepth + 1);
        glEnable(GL_BLEND);
        ClientAttribScope pixels(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 4);
}

TEST_F(GlTools, MatrixScopesRestoreTheStackAndTheMode) {
    leaveDefaults();
    const State before = state();
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
        MatrixScope matrix(mode);
        EXPECT_EQ(integer(GL_MATRIX_MODE), GLint(mode)) << "the caller loads into the pushed matrix";
        glTranslatef(5, 0, 0);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(matrixElement(GL_MODELVIEW_MATRIX, 12), 0.0f);
    EXPECT_EQ(matrixElement(GL_PROJECTION_MATRIX, 12), 0.0f);
}

TEST_F(GlTools, PassMatricesAreTheOrthographicSquareAndIdentities) {
    leaveDefaults();
    glMatrixMode(GL_TEXTURE);
    glTranslatef(3, 0, 0); // a texture matrix the pass must not see
    const State before = state();
    {
        PassMatrixScope matrices(0.5);
        EXPECT_EQ(integer(GL_MATRIX_MODE), GLint(GL_MODELVIEW));
        EXPECT_EQ(matrixElement(GL_PROJECTION_MATRIX, 0), 2.0f); // x scaled from -0.5 .. 0.5
        EXPECT_EQ(matrixElement(GL_TEXTURE_MATRIX, 12), 0.0f);
        EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), before.projectionDepth + 1);
        EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), before.textureDepth + 1);
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), before.modelviewDepth + 1);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(matrixElement(GL_TEXTURE_MATRIX, 12), 3.0f);
    glLoadIdentity();
}

TEST_F(GlTools, TextureUnitAndProgramScopesRestoreThePreviousOnes) {
    leaveDefaults();
    const State before = state();
    {
        ActiveTextureScope unit(GL_TEXTURE1);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE1));
        ProgramScope fixedFunction(0);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        ActiveTextureScope nested(GL_TEXTURE3);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(before.activeUnit, GLint(GL_TEXTURE2));
    EXPECT_EQ(before.program, GLint(program_.program));
}

// The scopes the scene nodes use: a lent texture unit is bound while it
// lasts and unbound after, with the active unit given back; blend
// equations, the front material and a capability come back by value, even
// inside an attribute push whose pop Mesa does not apply to all of them.
TEST_F(GlTools, UnitBlendMaterialAndCapabilityScopesGiveBackWhatTheyFound) {
    leaveDefaults();
    FixedTexture texture(2, 2, Rgba{1, 2, 3, 4});
    const State before = state();
    gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    const GLfloat emission[4] = {0.25f, 0.5f, 0.75f, 1};
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT, GL_SHININESS, 12);
    {
        TextureUnitScope lent(GL_TEXTURE1, texture.getTexture(), true);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE1));
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(texture.getTexture()));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(lent.previous(), GLenum(GL_TEXTURE2));
        glDisable(GL_TEXTURE_2D); // enabling is the caller's to give back
        MatrixModeScope mode(GL_PROJECTION);
        EXPECT_EQ(integer(GL_MATRIX_MODE), GLint(GL_PROJECTION));
        BlendEquationScope equations;
        FrontMaterialScope material;
        CapabilityScope plane(GL_CLIP_PLANE3, true);
        EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE3));
        CapabilityScope blend(GL_BLEND, false);
        gl::glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MIN);
        const GLfloat red[4] = {1, 0, 0, 1};
        glMaterialfv(GL_FRONT, GL_EMISSION, red);
        glMaterialf(GL_FRONT, GL_SHININESS, 90);
    }
    EXPECT_EQ(state(), before);
    gl::glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    gl::glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GLint(GL_FUNC_ADD));
    EXPECT_EQ(integer(GL_BLEND_EQUATION_ALPHA), GLint(GL_MAX));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE3));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat after[4], shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_EMISSION, after);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(after[2], 0.75f);
    EXPECT_EQ(shininess, 12.0f);
    gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

TEST_F(GlTools, TheGlCheckNamesTheFirstPlaceThatFoundAnError) {
    LANTERN_GL_CHECK();
    EXPECT_EQ(firstGlError().file, nullptr) << "nothing pending";

    glEnable(0x7FFF); // not a capability: GL_INVALID_ENUM
    ::testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    LANTERN_GL_CHECK();
    glMatrixMode(0x7FFF);
    LANTERN_GL_CHECK(); // a later error is cleared; the first place stays
    const std::string printed = ::testing::internal::GetCapturedStderr();

    const GlErrorSite first = firstGlError();
    ASSERT_NE(first.file, nullptr);
    EXPECT_STREQ(first.file, __FILE__);
    EXPECT_EQ(first.line, line);
    EXPECT_EQ(first.error, GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(printed, std::string(__FILE__) + ":" + std::to_string(line) + ": GL error 0x0500\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    resetGlErrors(); // seen: the fixture must not fail on it
}

TEST_F(GlTools, SwitchedOffTheGlCheckReadsNothing) {
    setGlChecksEnabled(false);
    glEnable(0x7FFF);
    LANTERN_GL_CHECK();
    EXPECT_EQ(firstGlError().file, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM)) << "still pending";
    setGlChecksEnabled(true);
}

// A name GL knows as a program (asking about any other is an error).
bool programExists(GLuint program) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint status = 0;
    gl::glGetProgramiv(program, GL_LINK_STATUS, &status);
    return glGetError() == GL_NO_ERROR;
}

// Builds of one source share one program until the last gives it back;
// a different piece, stage or attribute binding is another program, and a
// failed build that drops its program leaves nothing behind to share.
TEST_F(GlTools, BuildsOfOneSourceShareOneProgramUntilTheLastIsGivenBack) {
    const char* vertex =
        "#version 120\nattribute float lift;\nvoid main() { gl_Position = ftransform() + lift; }\n";
    const char* fragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const int32_t sharedBefore = sharedProgramCount();
    BuiltProgram a = buildProgram({{vertex}, {fragment}, {{5, "lift"}}}, OnBuildFailure::DropProgram);
    BuiltProgram b = buildProgram({{vertex}, {fragment}, {{5, "lift"}}}, OnBuildFailure::DropProgram);
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.program, a.program);
    EXPECT_EQ(b.vertexShader, a.vertexShader);
    EXPECT_EQ(sharedProgramCount(), sharedBefore + 1);
    // Other pieces, another binding, only one stage: programs of their own.
    BuiltProgram split = buildProgram({{"#version 120\n", vertex + 13}, {fragment}, {{5, "lift"}}},
                                      OnBuildFailure::DropProgram);
    BuiltProgram rebound = buildProgram({{vertex}, {fragment}, {{6, "lift"}}}, OnBuildFailure::DropProgram);
    BuiltProgram fragmentOnly = buildFragmentProgram(fragment);
    for (const BuiltProgram* other : {&split, &rebound, &fragmentOnly}) {
        EXPECT_TRUE(other->ok);
        EXPECT_NE(other->program, a.program);
    }
    EXPECT_EQ(sharedProgramCount(), sharedBefore + 4);
    const GLuint program = a.program;
    deleteProgram(a);
    EXPECT_EQ(a.program, 0u);
    EXPECT_TRUE(programExists(program)) << "b still uses it";
    deleteProgram(b);
    EXPECT_FALSE(programExists(program));
    for (BuiltProgram* other : {&split, &rebound, &fragmentOnly})
        deleteProgram(*other);
    EXPECT_EQ(sharedProgramCount(), sharedBefore);

    ::testing::internal::CaptureStderr();
    const char* broken = "#version 120\nvoid main() { gl_FragColor = nothing; }\n";
    BuiltProgram dropped = buildProgram({{vertex}, {broken}, {}}, OnBuildFailure::DropProgram);
    BuiltProgram kept = buildProgram({{}, {broken}, {}}, OnBuildFailure::KeepProgram);
    BuiltProgram keptAgain = buildProgram({{}, {broken}, {}}, OnBuildFailure::KeepProgram);
    BuiltProgram droppedNow = buildProgram({{}, {broken}, {}}, OnBuildFailure::DropProgram);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("compiling shader"), std::string::npos) << log;
    EXPECT_EQ(dropped.program, 0u);
    EXPECT_FALSE(kept.ok);
    EXPECT_NE(kept.program, 0u);
    EXPECT_EQ(keptAgain.program, kept.program);
    EXPECT_FALSE(keptAgain.ok);
    EXPECT_EQ(droppedNow.program, 0u) << "dropped by the build that asked to drop it";
    EXPECT_EQ(sharedProgramCount(), sharedBefore + 1);
    deleteProgram(kept);
    deleteProgram(keptAgain);
    EXPECT_EQ(sharedProgramCount(), sharedBefore);

    // A program deleted behind the builder's back is not handed out again.
    BuiltProgram first = buildFragmentProgram(fragment);
    ASSERT_TRUE(first.ok);
    gl::glDeleteProgram(first.program);
    BuiltProgram second = buildFragmentProgram(fragment);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(programExists(second.program));
    EXPECT_EQ(sharedProgramCount(), sharedBefore + 1);
    deleteProgram(second);
    EXPECT_EQ(sharedProgramCount(), sharedBefore);
    gl::glDeleteShader(first.fragmentShader);
}

TEST_F(GlTools, ReleasingATargetTwiceStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork of a GL one
    FixedTexture owner(1, 1, Rgba{});
    FboTarget* t = fboTargetPool().acquire(&owner, 8, 8, false, false);
    fboTargetPool().release(t);
    EXPECT_DEATH(fboTargetPool().release(t), "render target released twice");
}

} // namespace
} // namespace lantern
