/*
 * Counts GL work per frame and spots work that was repeated for nothing. Passes are read back from
 * their texture and uploads are hashed from the caller's bytes; each hash is compared with the
 * last one stored under its key and then replaces it.
 */
#include "Operators/Render/RenderTrace.h"

#include <GL/gl.h>

#include <vector>

#include "glsl/GlScopes.h"

namespace lantern {

namespace {

uint64_t hashBytes(const void* data, size_t size) {
    // FNV-1a, 64 bits.
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace

void RenderTrace::pass(const Operator* by, uint32_t texture, int w, int h) {
    if (!enabled_) return;
    ++frame_.passes;
    ++frame_.passesBy[by];
    // A zero or negative size gives an empty buffer, so GL is not touched and the hash is that of
    // no bytes.
    std::vector<uint8_t> pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4);
    if (!pixels.empty()) {
        ClientAttribScope saved(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    }
    const uint64_t hash = hashBytes(pixels.data(), pixels.size());
    const auto key = std::make_pair(by, texture);
    auto it = passes_.find(key);
    // Only the latest pass of this frame counts: results X, Y, X make no repeat, X, X make one.
    if (it != passes_.end() && it->second.frame == frameNumber_ && it->second.hash == hash)
        ++frame_.repeatedPasses;
    passes_[key] = {frameNumber_, hash};
}

void RenderTrace::upload(const Operator* by, const void* bytes, size_t size) {
    if (!enabled_) return;
    ++frame_.uploads;
    const uint64_t hash = hashBytes(bytes, size);
    auto it = uploadHashes_.find(by);
    // No frame test here, so an identical upload frames later still counts.
    if (it != uploadHashes_.end() && it->second == hash) ++frame_.unchangedUploads;
    uploadHashes_[by] = hash;
}

RenderTrace& renderTrace() {
    static RenderTrace trace;
    return trace;
}

} // namespace lantern
