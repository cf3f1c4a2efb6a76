/*
 * Prepares the source text of a shader with a vendor switch, blanking its first comment mark on
 * request.
 */
#include "Operators/Render/EffectShaderText.h"

namespace lantern {

std::string vendorVariant(const char* source, bool vendorIsAti) {
    std::string text(source);
    if (vendorIsAti) {
        const size_t comment = text.find("//");
        if (comment != std::string::npos) text.replace(comment, 2, "  ");
    }
    return text;
}

} // namespace lantern
