#pragma once
// What a shading operator says about its programs: the texts of every
// program it may build, as it hands them to GL. The player never reads the
// shader logs (a broken text shows only as a wrong picture), so one test
// builds every type through the factory and compiles and links what each
// one lists here, with the log on failure. An operator with a shader
// derives from ShaderSources as well as from its family base.

#include <string>
#include <vector>

namespace lantern {

struct ShaderSource {
    std::string name;          // the program, as a failure names it
    std::string vertex;        // empty: the fixed-function vertex stage
    std::string fragment;      // empty: the fixed-function fragment stage
    bool vendorSwitch = false; // also built as the ATI variant of the text
};

class ShaderSources {
  public:
    // Every program the operator may build, each variant once.
    virtual std::vector<ShaderSource> shaderSources() const = 0;

  protected:
    ~ShaderSources() = default;
};

} // namespace lantern
