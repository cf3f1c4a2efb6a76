#pragma once
// Nodes that choose what is drawn: SceneAdd draws all its children,
// SceneSwitch those its index selects, SceneExtract one child of its first
// input, SceneMeasure its one child unchanged.

#include <vector>

#include "Operators/Scene/SceneOperator.h"
#include "core/CompositeOperators.h"
#include "core/ValueOperators.h"

namespace lantern {

class SceneAdd : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 33;
    int32_t typeId() const override { return kTypeId; }
    // Every input in order.
    void draw(SceneDrawContext& context) override;
};

class SceneSwitch : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 31;
    int32_t typeId() const override { return kTypeId; }

    // Selection values with a meaning of their own.
    static constexpr int32_t kLast = -2;
    static constexpr int32_t kAll = -3;

    // Chooses the children again: an index in range, the last input (-2)
    // or all of them (-3); anything else chooses none.
    void update() override;
    void draw(SceneDrawContext& context) override;
    bool updatesEveryInput() const override { return false; }

    const std::vector<SceneOperator*>& selected() const { return selected_; }

    IntOperator& index = addParameter<IntOperator>(0);

  private:
    std::vector<SceneOperator*> selected_;
};

class SceneExtract : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 95;
    int32_t typeId() const override { return kTypeId; }

    // Selects input `index` of the first input (none when out of range).
    void update() override;
    // Draws the selected node only, not the first input.
    void draw(SceneDrawContext& context) override;
    bool updatesEveryInput() const override { return false; }

    SceneOperator* selected() const { return selected_; }

    IntOperator& index = addParameter<IntOperator>(0);

  private:
    SceneOperator* selected_ = nullptr;
};

class SceneMeasure : public SceneOperator {
  public:
    static constexpr int32_t kTypeId = 69;
    int32_t typeId() const override { return kTypeId; }

    void update() override;
    void draw(SceneDrawContext& context) override;

    // Read from the file, used by nothing.
    ColorOperator& unused1 = addParameter<ColorOperator>();
    IntOperator& unused2 = addParameter<IntOperator>(0);
};

} // namespace lantern
