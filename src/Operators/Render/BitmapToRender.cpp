#include "Operators/Render/BitmapToRender.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Operators/Bitmap/BitmapOperator.h"
#include "Operators/Render/RenderTrace.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

BitmapToRender::~BitmapToRender() {
    deleteTexture();
}

void BitmapToRender::deleteTexture() {
    gpuMemory_.release();
    if (texture_) {
        glDeleteTextures(1, &texture_);
        pictureChanged();
    }
    texture_ = 0;
    uploadedTarget_ = 0;
    uploaded_.reset();
}

uint32_t BitmapToRender::textureTarget() {
    return uploadedTarget_ ? uploadedTarget_ : static_cast<uint32_t>(GL_TEXTURE_2D);
}

void BitmapToRender::update() {
    auto* source = inputAs<BitmapOperator>(0);
    if (!source) {
        deleteTexture();
        uploadSize_ = {};
        return;
    }
    if (source->isDirty()) source->update();
    if (!isDirty()) return;
    const Upload made{source,
                      source->contentVersion(),
                      {magFilter.getVersion(), mipmaps.getVersion(), mipmapFilter.getVersion(),
                       twoDimensional.getVersion()}};
    if (texture_ && uploaded_ == made) {
        // Invalidated, but the pixels and the choices are those uploaded.
        clearDirty();
        return;
    }

    const GLenum binding = twoDimensional.getValue() != 0 ? GL_TEXTURE_2D : GL_TEXTURE_1D;
    // A texture name keeps the dimensionality of its first binding; a
    // changed choice needs a new name, or every later upload would fail.
    if (texture_ && uploadedTarget_ != binding) deleteTexture();
    if (!texture_) glGenTextures(1, &texture_);
    uploadedTarget_ = binding;

    const Bitmap& bitmap = source->getBitmap();
    const int32_t w = bitmap.width(), h = bitmap.height();
    // GL's copy (a third more with mipmaps) and the flipped rows handed to
    // it are charged to the memory budget like the bitmap itself.
    const size_t texels = binding == GL_TEXTURE_2D ? bitmap.pixelCount() : size_t(std::max(w, 0));
    const std::string what = "the texture of a " + std::to_string(w) + " x " + std::to_string(h) + " bitmap";
    gpuMemory_.resize(texels * 4 + (mipmaps.getValue() != 0 ? texels * 4 / 3 : 0), what.c_str());
    const MemoryCharge rows(bitmap.pixelCount() * sizeof(uint32_t), what.c_str());
    // Bitmap row 0 is the top; GL's first row is the bottom.
    std::vector<uint32_t> flipped(bitmap.pixelCount());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&flipped[size_t(h - 1 - y) * size_t(w)], bitmap.row(y), size_t(w) * sizeof(uint32_t));

    glBindTexture(binding, texture_);
    {
        ClientAttribScope saved(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (binding == GL_TEXTURE_2D) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
            uploadSize_ = {w, h};
        } else {
            // The first row of the reversed buffer: the bitmap's bottom row.
            glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
            uploadSize_ = {w, h > 0 ? 1 : 0};
        }
    }

    const GLint mag = magFilter.getValue();
    glTexParameteri(binding, GL_TEXTURE_MAG_FILTER, mag);
    if (mipmaps.getValue() != 0) {
        gl::glGenerateMipmapEXT(binding);
        glTexParameteri(binding, GL_TEXTURE_MIN_FILTER, mipmapFilter.getValue());
    } else {
        glTexParameteri(binding, GL_TEXTURE_MIN_FILTER, mag);
    }
    glBindTexture(binding, 0);
    // Filters come from the file unchecked; a bad one shows up here.
    LANTERN_GL_CHECK();
    renderTrace().upload(this, flipped.data(), flipped.size() * sizeof(uint32_t));
    uploaded_ = made;
    pictureChanged();
    clearDirty();
}

} // namespace lantern
