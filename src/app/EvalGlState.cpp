/*
 * Records GL state whenever one watched operator is drawn and prints the records as text, with the
 * render target's address turned into a readable name.
 */
#include "app/EvalGlState.h"

#include <cstdint>

#include "loader/SceneLoader.h"

namespace lantern {

// Operators are matched by address, so another of the same type is ignored. The state is copied at
// once because later draws change it.
void GlStateWatch::drawPass(const Operator& op, int32_t pass) {
    if (&op == &watched_) seen_.push_back({pass, snapshotGlState()});
}

std::string passName(int32_t pass) {
    switch (pass) {
    case 0:
        return "setup";
    case 1:
        return "shadow";
    case 2:
        return "draw";
    default:
        return std::to_string(pass);
    }
}

namespace {

// The snapshot keeps the target's address as a double, so each item's address goes through the
// same conversion before comparing. Zero stands for the window.
std::string targetName(const Demo& demo, double address, const std::vector<std::string>& names) {
    if (address == 0) return "window";
    for (int32_t id = 1; id <= demo.itemCount(); ++id) {
        const Operator* op = demo.item(id);
        if (op && double(reinterpret_cast<uintptr_t>(op)) == address) {
            // The table may be shorter than the item count, hence the bounds check; an unnamed
            // item prints its number alone.
            const std::string& name = size_t(id) < names.size() ? names[size_t(id)] : std::string();
            return "item " + std::to_string(id) + (name.empty() ? "" : " (" + name + ")");
        }
    }
    return "a target of the operators' own";
}

} // namespace

void printGlStates(std::FILE* out, const Demo& demo, const std::vector<GlStateWatch::Seen>& seen,
                   const std::vector<std::string>& names) {
    for (size_t k = 0; k < seen.size(); ++k) {
        if (k > 0) std::fputc('\n', out);
        // Draws are counted from 1 across all passes, so a second record from pass 1 of three
        // reads "pass 1 (shadow), draw 2 of 3".
        std::fprintf(out, "pass %d (%s), draw %zu of %zu\n", seen[k].pass, passName(seen[k].pass).c_str(),
                     k + 1, seen.size());
        for (const auto& [name, value] : seen[k].state.values) {
            if (name == "active target")
                std::fprintf(out, "  %s %s\n", name.c_str(), targetName(demo, value, names).c_str());
            else
                std::fprintf(out, "  %s %.9g\n", name.c_str(), value);
        }
    }
}

} // namespace lantern
