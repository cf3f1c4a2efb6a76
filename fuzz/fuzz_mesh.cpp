// The embedded mesh record: read through the operator that holds it, then
// built into a mesh.
#include "FuzzSupport.h"
#include "core/ByteReader.h"
#include "loader/OperatorFactory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lantern::fuzz::setFuzzLimits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    std::span<const uint8_t> bytes(data, size);
    try {
        ByteReader reader(bytes);
        MeshRecord record = readMeshRecord(reader);
        // What reads writes back to the same bytes.
        std::vector<uint8_t> out;
        writeMeshRecord(out, record);
        if (out.size() != reader.offset() || !std::equal(out.begin(), out.end(), bytes.begin()))
            __builtin_trap();
    } catch (const FormatError&) {
    }
    for (const OperatorType& type : operatorTypes()) {
        if (type.special != SpecialRecord::Mesh) continue;
        auto op = createOperator(type.id);
        if (!op) continue;
        try {
            ByteReader reader(bytes);
            op->readParameters(reader);
            op->update();
        } catch (const FormatError&) {
        } catch (const MemoryBudgetExceeded&) {
        }
    }
    return 0;
}
