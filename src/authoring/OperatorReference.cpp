/*
 * Turns the table of operator types into Markdown and puts that text into a document.
 * operatorReferenceMarkdown goes through the table once per family and writes a heading, a note
 * and a table of keys for each type it lists; the defaults come from typeFacts and are spelled by
 * defaultText. withReference then replaces whatever stands between two markers. Both work on
 * strings alone and keep no state between calls.
 */
#include "authoring/OperatorReference.h"

#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "scenefile/TypeTable.h"

namespace lantern {

namespace {

// A string as the text would spell it, safe inside a table cell.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so bytes from 0x80 up (the parts of UTF-8 characters) fail the control
    // character test below and are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // A bare pipe would end the table cell, even inside quotes.
        case '|':
            out += "\\|";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string defaultText(ParamKind kind, const ParamRecord& p) {
    auto floats = [&] {
        std::string out;
        for (uint32_t w : p.words) {
            // formatFloat gives an empty string for a value it has no spelling for; the raw bits
            // are then shown in hexadecimal, so the cell is not left blank.
            std::string f = formatFloat(bitsToFloat(w));
            out += (out.empty() ? "" : ", ") + (f.empty() ? formatHex32(w) : f);
        }
        return out;
    };
    auto ints = [&] {
        std::string out;
        for (uint32_t w : p.words)
            out += (out.empty() ? "" : ", ") + std::to_string(static_cast<int32_t>(w));
        return out;
    };
    switch (kind) {
    case ParamKind::Float:
        return floats();
    case ParamKind::Int:
        return ints();
    case ParamKind::String:
        return quoted(p.text);
    case ParamKind::Color: {
        char buf[16];
        uint32_t c = p.words[0];
        // The lowest byte is printed first and the highest last: the word 0x80332211 becomes
        // "#11223380".
        std::snprintf(buf, sizeof buf, "\"#%02x%02x%02x%02x\"", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF,
                      c >> 24);
        return buf;
    }
    case ParamKind::Vector2Int:
    case ParamKind::Vector3Int:
        return "[" + ints() + "]";
    default:
        return "[" + floats() + "]";
    }
}

} // namespace

std::string operatorReferenceMarkdown() {
    std::string out;
    // Group by family in the enum's order; within a family, by id.
    for (int f = 0; f <= static_cast<int>(Family::Text); ++f) {
        auto family = static_cast<Family>(f);
        std::string section;
        for (const OperatorType& type : operatorTypes()) {
            if (type.parameterOnly || type.family != family) continue;
            section += "#### " + type.name + "\n\n";
            section += "Type id " + std::to_string(type.id) + ".";
            if (type.special == SpecialRecord::Png)
                section += " Needs `png`: a PNG file next to the scene or `{base64: ...}`.";
            if (type.special == SpecialRecord::Mesh)
                section += " Takes `mesh`: an OBJ file next to the scene or a table.";
            section += "\n\n";
            if (type.extraFields.empty() && type.params.empty()) {
                section += "No parameters.\n\n";
                continue;
            }
            section += "| key | kind | default |\n|---|---|---|\n";
            for (const auto& e : type.extraFields)
                section += "| `" + e + "` | int (fixed, cannot be animated) | 0 |\n";
            // Runs parallel to type.params: entry i is the default of parameter i.
            const auto& defaults = typeFacts(type).defaults;
            for (size_t i = 0; i < type.params.size(); ++i)
                section += "| `" + type.params[i].name + "` | " + paramKindName(type.params[i].kind) + " | " +
                           defaultText(type.params[i].kind, defaults[i]) + " |\n";
            section += "\n";
        }
        // A family without listed types gets no heading.
        if (section.empty()) continue;
        std::string title = familyName(family);
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        out += "### " + title + "\n\n" + section;
    }
    return out;
}

// Both markers stay in place, so the result can be passed in again with a newer reference. The end
// marker is looked for after the begin marker; one that stands earlier does not count. Gives
// nothing when either is absent.
std::optional<std::string> withReference(const std::string& document, const std::string& reference) {
    size_t begin = document.find(kReferenceBegin);
    if (begin == std::string::npos) return std::nullopt;
    size_t afterBegin = begin + std::string(kReferenceBegin).size();
    size_t end = document.find(kReferenceEnd, afterBegin);
    if (end == std::string::npos) return std::nullopt;
    return document.substr(0, afterBegin) + "\n\n" + reference + document.substr(end);
}

} // namespace lantern
