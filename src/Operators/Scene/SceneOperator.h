#pragma once
// Scene operators: a tree of nodes drawn with GL state every frame. Leaves
// draw meshes; inner nodes set state or the modelview around their
// children and give it back afterwards. Nothing is retained between
// frames: SceneToRender walks the tree three times with one
// SceneDrawContext (lights register, shadow maps, the image).
//
// Contents: the draw context and its records; the SceneOperator base with
// its added operations and the shared update and draw patterns; walkScene.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/Operator.h"
#include "math/Matrix4.h"
#include "math/Vector.h"

namespace lantern {

class RenderTarget;

// The passes of one scene drawing, in the order SceneToRender runs them.
enum ScenePass : int32_t {
    kSetupPass = 0,  // lights take their GL lights and register
    kShadowPass = 1, // depth from each shadow-casting light
    kDrawPass = 2,   // the image
};

// What a registered light hands to the shadow pass.
struct LightShadowRecord {
    bool castsShadow = false;
    int32_t shadowMapSize = 1024;
    RenderTarget* shadowTarget = nullptr; // owned by the light
    Matrix4 lightMatrix;                  // light projection x light view, written by the shadow pass
    // Depth offset of the shadow pass (glPolygonOffset factor and units).
    float polygonOffsetFactor = 0.0f;
    float polygonOffsetUnits = 0.0f;
    // The GL light (GL_LIGHT0 + k) the light took; 0 when it took none. A
    // disabled light still counts, so record and GL light numbers can differ.
    int32_t glLight = 0;
};

// Whether mesh drawing feeds texture coordinates on one texture unit.
struct TextureUnitRecord {
    bool coordsEnabled = false;
    int32_t samplerLocation = -1; // uniform set to the unit number; -1 = none
};

// Handed by reference to every node while one scene is drawn; made fresh
// for each SceneToRender call.
struct SceneDrawContext {
    // GL offers eight fixed-function lights; the context has a record for each.
    static constexpr int32_t kMaxLights = 8;

    int32_t pass = kDrawPass;
    // Set by shader nodes that want the mesh tangents as generic attributes.
    bool tangentAttributes = false;
    int32_t tangentLocation = 0;
    int32_t binormalLocation = 0;
    int32_t lightCount = 0;
    std::array<LightShadowRecord, kMaxLights> lights;
    Matrix4 inverseView; // the camera's view inverted; set by Camera
    // Value of the tangent-scale uniform while tangentAttributes is on;
    // transforms multiply it by their scale.
    Vector3 tangentScale{1, 1, 1};
    int32_t tangentScaleLocation = 0;
    std::array<TextureUnitRecord, 2> textureUnits;
    int32_t nextClipPlane = 0x3000; // GL_CLIP_PLANE0
    bool blendAllowed = false;      // set for its subtree by a Material that allows blending

    // The record index for a light being registered, and the light counted;
    // -1 once all eight records are taken (the light then registers nothing).
    int32_t registerLight() { return lightCount < kMaxLights ? lightCount++ : -1; }
    bool lightsFull() const { return lightCount >= kMaxLights; }
};

// One field of the draw context set for a subtree: the value it had is
// given back when the scope ends.
template <typename T> class ContextOverride {
  public:
    template <typename U> ContextOverride(T& field, U&& value) : field_(field), saved_(field) {
        field_ = std::forward<U>(value);
    }
    ~ContextOverride() { field_ = saved_; }
    ContextOverride(const ContextOverride&) = delete;
    ContextOverride& operator=(const ContextOverride&) = delete;

  private:
    T& field_;
    T saved_;
};
template <typename T, typename U> ContextOverride(T&, U&&) -> ContextOverride<T>;

class SceneOperator : public Operator {
  public:
    // The shared pattern: clear the flag, then bring every dirty input up
    // to date.
    void update() override;

    // Added operations, in their fixed order.
    // GLSL snippets a node contributes to a generated program; empty by default.
    virtual std::string getVertexDeclarations() { return {}; }
    virtual std::string getVertexCode() { return {}; }
    virtual std::string getFragmentDeclarations() { return {}; }
    virtual std::string getFragmentCode() { return {}; }
    // Sets the node's state for context.pass, draws the children, restores.
    virtual void draw(SceneDrawContext& context) = 0;
    // Renders this subtree's depth from light `lightIndex` into the light's
    // shadow target. One implementation for every node.
    virtual void drawShadowMap(SceneDrawContext& context, int32_t lightIndex);
    // The scene children; by default every input. An input that is not a
    // scene node (a texture source, a spline) is returned as null.
    virtual int32_t getChildCount();
    virtual SceneOperator* getChild(int32_t index);

    // False for nodes that bring only some inputs up to date (a switch
    // updates the child it draws); the others may have their inputs
    // updated ahead of their own update.
    virtual bool updatesEveryInput() const { return true; }

    // Input i as a scene node; null when absent or of another family.
    SceneOperator* sceneInput(int32_t i) const { return inputAs<SceneOperator>(i); }

  protected:
    // Every input that is dirty is brought up to date.
    void updateDirtyInputs();
    // Input i brought up to date when dirty, as a scene node (or null).
    SceneOperator* pullSceneInput(int32_t i);
    // The container pattern: each input in order updated when dirty and
    // drawn with the same context.
    void drawInputs(SceneDrawContext& context);
};

// Depth first over getChild: enter(node), then each child while its index
// is below getChildCount (read again after every child), then leave(node).
// Children that are not scene nodes are skipped. Iterative, so a deep
// chain does not exhaust the stack.
void walkScene(SceneOperator& node, const std::function<void(SceneOperator&)>& enter,
               const std::function<void(SceneOperator&)>& leave);

} // namespace lantern
