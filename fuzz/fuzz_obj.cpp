// The OBJ importer.
#include <string>
#include <vector>

#include "authoring/AssetFiles.h"
#include "authoring/ObjMesh.h"

// Text the importer accepts goes out as OBJ and in again, and the two records are compared as
// serialized bytes, where a mismatch traps so that libFuzzer records a crash. An AssetError from
// either read just ends the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> warnings;
    try {
        MeshRecord mesh = meshFromObj(text, "fuzz.obj", &warnings);
        // What OBJ can carry reads back to the same record.
        if (auto again = objThatReadsBack(mesh, "fuzz")) {
            std::vector<std::string> more;
            MeshRecord back = meshFromObj(*again, "again.obj", &more);
            std::vector<uint8_t> a, b;
            writeMeshRecord(a, mesh);
            writeMeshRecord(b, back);
            if (a != b) __builtin_trap();
        }
    } catch (const AssetError&) {
    }
    return 0;
}
