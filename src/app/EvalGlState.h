#pragma once
// `lantern eval FILE --gl-state NODE`: the GL state a scene node sees when
// it is drawn, in each pass of each scene that draws it (setup, one shadow
// pass per shadow-casting light, the image), as the demo's frame at the
// given time draws it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Operators/Render/GlStateSnapshot.h"
#include "core/OperatorProfiler.h"

namespace lantern {

class Demo;

// Takes a snapshot each time one operator's measured draw starts. The demo
// must have been loaded with the measured classes (setProfiledOperators).
class GlStateWatch : public OperatorProfiler {
  public:
    explicit GlStateWatch(const Operator& watched) : watched_(watched) {}
    void enter(const Operator&, ProfilePhase) override {}
    void leave() override {}
    void drawPass(const Operator& op, int32_t pass) override;

    struct Seen {
        int32_t pass;
        GlStateSnapshot state;
    };
    const std::vector<Seen>& seen() const { return seen_; }

  private:
    const Operator& watched_;
    std::vector<Seen> seen_;
};

// "setup", "shadow", "draw" (or the number).
std::string passName(int32_t pass);

// One block per draw: "pass P (NAME), draw K of N" then "  name value"
// lines; the active target is named ("window", "item N (name)", or "a
// target of the operators' own" such as a shadow map). `names` gives
// main-section names by item id where known.
void printGlStates(std::FILE* out, const Demo& demo, const std::vector<GlStateWatch::Seen>& seen,
                   const std::vector<std::string>& names);

} // namespace lantern
