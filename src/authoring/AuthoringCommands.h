#pragma once
// The compile and decompile subcommands of the lantern program.

#include <string>
#include <vector>

namespace lantern {

// lantern compile SCENE.yaml [-o data.bin]
// lantern compile --update-reference docs/authoring.md
int runCompileCommand(const std::vector<std::string>& args);
// lantern decompile data.bin [-o SCENE.yaml]
int runDecompileCommand(const std::vector<std::string>& args);

} // namespace lantern
