/*
 * Copies rendered pixels from GL into CPU memory, turning the rows over on the way. Pixels come by
 * two routes: glReadPixels for the bound framebuffer and glGetTexImage for a texture.
 * readRenderOutput picks the route: it draws a render target itself, takes the texture an operator
 * already has, or draws the operator into a temporary canvas. An off-screen target has to stop
 * being current before its texture is read, since that is when it is resolved.
 */
#include "Operators/Render/RenderReadback.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTarget.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

// GL's rows run bottom-up; a bitmap's run top-down.
void flipInto(const std::vector<uint8_t>& bottomUp, int32_t width, int32_t height, uint8_t* out) {
    // With height 3, source rows 0, 1, 2 land in rows 2, 1, 0. The two buffers must not overlap.
    const size_t row = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(out + size_t(height - 1 - y) * row, &bottomUp[size_t(y) * row], row);
}

Bitmap textureBitmap(GLenum binding, GLuint texture) {
    // The height stays 1 unless the texture is 2D, so a 1D texture comes out as one row.
    GLint w = 0, h = 1;
    glBindTexture(binding, texture);
    glGetTexLevelParameteriv(binding, 0, GL_TEXTURE_WIDTH, &w);
    if (binding == GL_TEXTURE_2D) glGetTexLevelParameteriv(binding, 0, GL_TEXTURE_HEIGHT, &h);
    Bitmap out(w, h);
    if (!out.empty()) {
        std::vector<uint8_t> pixels(out.pixelCount() * 4);
        {
            ClientAttribScope saved(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glGetTexImage(binding, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        flipInto(pixels, w, h, out.bytes());
    }
    glBindTexture(binding, 0);
    return out;
}

} // namespace

void readFramebuffer(int32_t width, int32_t height, std::vector<uint8_t>& out) {
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
    out.resize(bottomUp.size());
    {
        ClientAttribScope saved(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    }
    flipInto(bottomUp, width, height, out.data());
}

Bitmap readRenderOutput(RenderOperator& op, Vector2Int screen) {
    if (auto* target = dynamic_cast<RenderTarget*>(&op)) {
        target->update();
        target->render();
        if (!target->offscreen()) {
            Bitmap out(screen.x, screen.y);
            std::vector<uint8_t> pixels;
            // Read while render() still has the window bound; the rebind below may select another
            // framebuffer.
            readFramebuffer(screen.x, screen.y, pixels);
            if (!out.empty()) std::memcpy(out.bytes(), pixels.data(), pixels.size());
            activeTarget().setCurrent(nullptr);
            activeTarget().rebind();
            return out;
        }
        activeTarget().setCurrent(nullptr); // resolves it
        activeTarget().rebind();
        return textureBitmap(GL_TEXTURE_2D, target->getTexture());
    }
    op.update();
    if (GLuint texture = op.getTexture()) return textureBitmap(op.textureTarget(), texture);

    // Drawn like a clip: into a destination of the screen size.
    RenderTarget canvas;
    canvas.destination.setValue(RenderTarget::kOffscreen);
    canvas.widthParam.setValue(screen.x);
    canvas.heightParam.setValue(screen.y);
    // 3 is bit 0 plus bit 1: colour and depth are both cleared.
    canvas.clearFlags.setValue(3);
    canvas.render();
    {
        AttribScope clip(GL_LIGHTING_BIT); // as the frame loop draws a clip
        op.render();
    }
    activeTarget().setCurrent(nullptr);
    activeTarget().rebind();
    // The canvas is destroyed only after the bitmap has been filled from its texture.
    return textureBitmap(GL_TEXTURE_2D, canvas.getTexture());
}

} // namespace lantern
