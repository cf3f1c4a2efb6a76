/*
 * Passes updates and draws on to a chosen part of a node's inputs. SceneSwitch and SceneExtract
 * keep the choice as plain pointers set by update(), which draw() runs first when the node is
 * dirty; SceneAdd and SceneMeasure store no choice and go through their inputs while drawing.
 */
#include "Operators/Scene/SceneSelect.h"

namespace lantern {

void SceneAdd::draw(SceneDrawContext& context) {
    drawInputs(context);
}

void SceneSwitch::update() {
    clearDirty();
    selected_.clear();
    const int32_t count = inputs.size();
    if (count < 1) return;
    const int32_t which = index.getValue();
    auto select = [&](int32_t i) {
        if (SceneOperator* child = pullSceneInput(i)) selected_.push_back(child);
    };
    // With three inputs, -3 selects 0, 1 and 2, -2 selects 2, and 3 or -1 selects none.
    if (which == kAll) {
        for (int32_t i = 0; i < count; ++i)
            select(i);
    } else if (which == kLast) {
        select(count - 1);
    } else if (which >= 0 && which < count) {
        select(which);
    }
}

void SceneSwitch::draw(SceneDrawContext& context) {
    if (inputs.size() < 1) return;
    if (isDirty()) update();
    for (SceneOperator* child : selected_) {
        if (child->isDirty()) child->update();
        child->draw(context);
    }
}

void SceneExtract::update() {
    clearDirty();
    // Reset ahead of the checks, so an early return leaves nothing to draw instead of the previous
    // choice.
    selected_ = nullptr;
    if (inputs.size() < 1 || !inputs[0]) return;
    const Operator& first = *inputs[0];
    const int32_t i = index.getValue();
    if (i < 0 || i >= first.inputs.size()) return;
    selected_ = first.inputAs<SceneOperator>(i);
    if (selected_ && selected_->isDirty()) selected_->update();
}

void SceneExtract::draw(SceneDrawContext& context) {
    if (inputs.size() < 1) return;
    if (isDirty()) update();
    if (selected_) selected_->draw(context);
}

void SceneMeasure::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() == 1) updateDirtyInputs();
}

void SceneMeasure::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    update();
    if (SceneOperator* child = pullSceneInput(0)) child->draw(context);
}

} // namespace lantern
