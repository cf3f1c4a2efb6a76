#pragma once
// MeshToScene: the mesh leaf of a scene. It uploads its input mesh into one
// vertex buffer when the mesh changed and draws it from there with client
// arrays, one draw call per primitive kind present (points, lines,
// triangles, quads, in the buffer in that order).

#include <cstdint>

#include "Operators/Scene/SceneOperator.h"
#include "core/ValueOperators.h"

namespace lantern {

class MeshOperator;

class MeshToScene : public SceneOperator {
  public:
    ~MeshToScene() override;
    static constexpr int32_t kTypeId = 38;
    int32_t typeId() const override { return kTypeId; }

    // With exactly one mesh input: brings it up to date and, while dirty,
    // uploads it when it has vertices and changed since the last upload.
    // An empty mesh keeps the old buffer and draws nothing.
    void update() override;
    // Draws in the shadow and draw passes; nothing in the setup pass.
    void draw(SceneDrawContext& context) override;
    // Its input is a mesh, not a scene.
    int32_t getChildCount() override { return 0; }
    SceneOperator* getChild(int32_t) override { return nullptr; }

    // 1: drawn with the modelview's rotation and scale removed, so the
    // mesh's axes are the screen's.
    IntOperator& billboard = addParameter<IntOperator>(0);

    // The GL buffer holding the mesh; 0 before the first upload.
    uint32_t vertexBuffer() const { return vertexBuffer_; }

  private:
    void upload(const MeshOperator& mesh);
    void drawRange(const SceneDrawContext& context, size_t byteOffset, int32_t count, uint32_t mode);

    uint32_t vertexBuffer_ = 0;
    // What the buffer holds: the mesh it came from and that mesh's version,
    // and the counts drawn from it.
    const MeshOperator* uploadedFrom_ = nullptr;
    int32_t uploadedVersion_ = 0;
    int32_t pointCount_ = 0, lineCount_ = 0, triangleCount_ = 0, quadCount_ = 0;
};

} // namespace lantern
