/*
 * Builds a node's shader program at most once until it is released, keeping the scene family's
 * count of live GL objects in step.
 */
#include "Operators/Scene/SceneProgram.h"

#include "Operators/Scene/SceneFamilyState.h"

namespace lantern {

void SceneProgram::build(std::initializer_list<const char*> vertexPieces,
                         std::initializer_list<const char*> fragmentPieces,
                         std::initializer_list<Attribute> attributes) {
    if (tried_) return;
    tried_ = true;
    built_ = buildProgram({vertexPieces, fragmentPieces, attributes}, OnBuildFailure::DropProgram);
    if (!built_.program) return;
    ++builds_;
    sceneFamilyState().liveGlObjects += 1;
}

void SceneProgram::release() {
    // Only a linked program was counted by build(), so a failed one subtracts nothing.
    if (built_.program) sceneFamilyState().liveGlObjects -= 1;
    deleteProgram(built_);
    tried_ = false;
}

} // namespace lantern
