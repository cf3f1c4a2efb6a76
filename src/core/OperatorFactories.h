#pragma once
// The constructors behind the type table: each family registers a creator
// per class it builds, keyed by the class's own kTypeId. The table itself
// (ids, names, parameter schema) knows no classes; this registry knows no
// schema.

#include <cstdint>
#include <map>
#include <memory>

#include "core/Operator.h"
#include "core/OperatorProfiler.h"

namespace lantern {

using OperatorCreator = std::unique_ptr<Operator> (*)();

class OperatorFactories {
  public:
    // Registers T, default-constructed, under T::kTypeId, and its measured
    // twin Profiled<T>.
    template <typename T> void add() {
        add(
            T::kTypeId, [] { return std::unique_ptr<Operator>(std::make_unique<T>()); },
            [] { return std::unique_ptr<Operator>(std::make_unique<Profiled<T>>()); });
    }
    // Registers creators for classes whose constructor takes arguments: the
    // plain class and Profiled of it, made the same way.
    void add(int32_t typeId, OperatorCreator create, OperatorCreator createProfiled);

    // Null when no class of this build has the id.
    OperatorCreator find(int32_t typeId) const;
    // The creator of the measured twin; null when the id has no class.
    OperatorCreator findProfiled(int32_t typeId) const;

  private:
    struct Creators {
        OperatorCreator plain;
        OperatorCreator profiled;
    };
    std::map<int32_t, Creators> creators_;
};

// One registration function per family folder.
void addCoreFactories(OperatorFactories& factories);
void addMathFactories(OperatorFactories& factories);
void addBitmapFactories(OperatorFactories& factories);
void addMeshFactories(OperatorFactories& factories);
void addSceneFactories(OperatorFactories& factories);
void addRenderFactories(OperatorFactories& factories);
void addSplineFactories(OperatorFactories& factories);
void addArrayFactories(OperatorFactories& factories);
void addTextFactories(OperatorFactories& factories);

} // namespace lantern
