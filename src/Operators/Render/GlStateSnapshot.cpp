/*
 * Reads a fixed list of fixed-function and binding state from the current GL context into name and
 * value pairs. The entries come in the same order with the same names on each call, so two
 * snapshots, say from before and after a draw, can be compared one by one. Reading the texture
 * units switches the active unit for a while; it is put back before the function goes on.
 */
#include "Operators/Render/GlStateSnapshot.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "Operators/Render/ActiveTarget.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

GlStateSnapshot snapshotGlState() {
    GlStateSnapshot s;
    auto add = [&](const std::string& name, double v) { s.values.emplace_back(name, v); };
    // Starts from 0, so a query the context rejects adds 0 and not a random value.
    auto integer = [&](const char* name, GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        add(name, v);
    };
    auto floats = [&](const std::string& name, GLenum what, int n) {
        // Sixteen floats hold the largest state asked for, a 4 x 4 matrix. GL writes as many
        // values as the state has, whatever n says, so the array must not shrink to n.
        GLfloat v[16] = {};
        glGetFloatv(what, v);
        for (int i = 0; i < n; ++i)
            add(name + "[" + std::to_string(i) + "]", v[i]);
    };
    integer("matrix mode", GL_MATRIX_MODE);
    integer("active texture", GL_ACTIVE_TEXTURE);
    integer("client active texture", GL_CLIENT_ACTIVE_TEXTURE);
    integer("attrib stack", GL_ATTRIB_STACK_DEPTH);
    integer("client attrib stack", GL_CLIENT_ATTRIB_STACK_DEPTH);
    integer("modelview stack", GL_MODELVIEW_STACK_DEPTH);
    integer("projection stack", GL_PROJECTION_STACK_DEPTH);
    integer("program", GL_CURRENT_PROGRAM);
    integer("framebuffer", GL_FRAMEBUFFER_BINDING_EXT);
    integer("array buffer", GL_ARRAY_BUFFER_BINDING);
    // The address serves only as an identity: it tells whether the active target changed, and is 0
    // when there is none.
    add("active target", double(reinterpret_cast<uintptr_t>(activeTarget().current())));
    floats("viewport", GL_VIEWPORT, 4);
    floats("modelview", GL_MODELVIEW_MATRIX, 16);
    floats("projection", GL_PROJECTION_MATRIX, 16);
    {
        GLint unit = 0;
        // The queries in the loop answer for the active unit only, so each unit has to be selected
        // in turn and the caller's unit remembered.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        for (int u = 0; u < 3; ++u) { // units 0 and 1 carry mesh coordinates; the wire deform lends unit 2
            gl::glActiveTexture(GL_TEXTURE0 + u);
            const std::string p = "unit " + std::to_string(u) + " ";
            integer((p + "texture stack").c_str(), GL_TEXTURE_STACK_DEPTH);
            floats(p + "texture matrix", GL_TEXTURE_MATRIX, 16);
            add(p + "texture 2D", glIsEnabled(GL_TEXTURE_2D));
            integer((p + "binding").c_str(), GL_TEXTURE_BINDING_2D);
        }
        gl::glActiveTexture(GLenum(unit));
    }
    const std::pair<const char*, GLenum> enables[] = {
        {"lighting", GL_LIGHTING},
        {"fog", GL_FOG},
        {"blend", GL_BLEND},
        {"depth test", GL_DEPTH_TEST},
        {"cull face", GL_CULL_FACE},
        {"alpha test", GL_ALPHA_TEST},
        {"colour material", GL_COLOR_MATERIAL},
        {"polygon offset fill", GL_POLYGON_OFFSET_FILL},
        {"normalize", GL_NORMALIZE},
        {"vertex array", GL_VERTEX_ARRAY},
        {"normal array", GL_NORMAL_ARRAY},
        {"colour array", GL_COLOR_ARRAY},
        {"texcoord array", GL_TEXTURE_COORD_ARRAY},
    };
    for (auto [name, cap] : enables)
        add(name, glIsEnabled(cap));
    // Eight lights and six clip planes are the least that GL guarantees, so these names are valid
    // on every context.
    for (int i = 0; i < 8; ++i)
        add("light " + std::to_string(i), glIsEnabled(GL_LIGHT0 + i));
    for (int i = 0; i < 6; ++i)
        add("clip plane " + std::to_string(i), glIsEnabled(GL_CLIP_PLANE0 + i));
    integer("blend src rgb", GL_BLEND_SRC_RGB);
    integer("blend dst rgb", GL_BLEND_DST_RGB);
    integer("blend src alpha", GL_BLEND_SRC_ALPHA);
    integer("blend dst alpha", GL_BLEND_DST_ALPHA);
    integer("blend equation rgb", GL_BLEND_EQUATION_RGB);
    integer("blend equation alpha", GL_BLEND_EQUATION_ALPHA);
    integer("depth func", GL_DEPTH_FUNC);
    integer("depth mask", GL_DEPTH_WRITEMASK);
    integer("fog mode", GL_FOG_MODE);
    floats("fog colour", GL_FOG_COLOR, 4);
    floats("fog start", GL_FOG_START, 1);
    floats("fog end", GL_FOG_END, 1);
    floats("fog density", GL_FOG_DENSITY, 1);
    integer("cull face mode", GL_CULL_FACE_MODE);
    // This state has two values, one for front and one for back faces.
    floats("polygon mode", GL_POLYGON_MODE, 2);
    floats("line width", GL_LINE_WIDTH, 1);
    integer("alpha func", GL_ALPHA_TEST_FUNC);
    floats("alpha ref", GL_ALPHA_TEST_REF, 1);
    floats("clear colour", GL_COLOR_CLEAR_VALUE, 4);
    integer("local viewer", GL_LIGHT_MODEL_LOCAL_VIEWER);
    {
        // Material colours have a query of their own, so the helpers above cannot read them. Only
        // the front face is recorded.
        GLfloat emission[4];
        glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
        for (int i = 0; i < 4; ++i)
            add("emission[" + std::to_string(i) + "]", emission[i]);
    }
    return s;
}

} // namespace lantern
