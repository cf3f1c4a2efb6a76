/*
 * Builds the input the authoring tests run on: a PNG put together chunk by chunk, and scene
 * records filled from a seeded random generator. The scene builder lays down five plain source
 * operators first, so their item numbers are known before anything refers to them, then adds one
 * random operator for each table type it takes, some nested. Only after that does it walk the tree
 * to number the items, because connections, clips and settings name operators by that number. All
 * random choices draw on one shared generator, so the order of calls is part of what a seed means.
 */
#pragma once
// Scenes for the authoring tests: a tiny real PNG, and random scenes that
// put every operator type of the table into a file with every parameter
// mode, odd floats and the rarities a file can hold.

#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "core/ValueOperators.h"
#include "scenefile/SceneFormat.h"

namespace lantern::test {

// Counts the shift down from 24 to 0, so the highest byte goes out first: 2 becomes 0, 0, 0, 2.
// PNG stores its lengths, sizes and checksums in this order.
inline void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length written first counts the data alone, while the checksum covers the type and the data
// but not the length. `type` must point to at least four characters.
inline void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    // Type and data are joined in one buffer so that a single crc32 call runs over both.
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A 2 x 1 RGBA image: red, then half-transparent blue.
inline std::vector<uint8_t> tinyPng() {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, 2);
    putBigEndian(header, 1);
    // The three zeros are the compression, filter and interlace methods; with them the header
    // reaches the 13 bytes PNG demands.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    putChunk(png, "IHDR", header);
    // The leading 0 is the row's filter byte, meaning no filter; two pixels of four bytes follow,
    // 9 bytes in all.
    const uint8_t raw[] = {0, 255, 0, 0, 255, 0, 0, 255, 128};
    // compressBound gives only an upper limit. compress then overwrites `size` with the real
    // length, and the resize below cuts the unused tail, which would otherwise end up inside the
    // IDAT chunk.
    uLongf size = compressBound(sizeof raw);
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw, sizeof raw);
    packed.resize(size);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

// A seed repeats its scene only while the draws stay in the same order: adding, removing or moving
// one changes everything drawn after it. The standard distributions may also give other values
// with another standard library.
class RandomScene {
  public:
    explicit RandomScene(uint32_t seed) : rng_(seed) {}

    // Floats a demo has, and the ones only a damaged or hand-made file has.
    float anyFloat() {
        // Draws 6 and 7 both land in the default, so a quarter of the floats are ordinary numbers.
        switch (pick(8)) {
        case 0:
            return 0.0f;
        case 1:
            // Compares equal to 0.0f, so only a comparison of bits or bytes notices when the sign
            // gets lost.
            return -0.0f;
        case 2:
            // Runs from about -5.0 to 4.9 in tenths, which binary floats mostly cannot hold
            // exactly, so the text form has to keep enough digits.
            return 0.1f * static_cast<float>(pick(100)) - 5.0f;
        case 3:
            return bitsToFloat(static_cast<uint32_t>(rng_())); // NaN payloads, denormals, anything
        case 4:
            // The shifted draw is the sign bit, giving 0x7F800000 or 0xFF800000.
            return bitsToFloat(0x7F800000u | (pick(2) << 31)); // infinities
        case 5:
            return bitsToFloat(0x7FC00000u);
        default:
            return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng_);
        }
    }

    // Gives one to four keys whose times strictly increase, the order the scene text insists on;
    // values and kinds may be odd.
    CurveRecord curve() {
        CurveRecord c;
        c.beforeMode = static_cast<int32_t>(pick(4));
        c.afterMode = static_cast<int32_t>(pick(4));
        size_t n = 1 + pick(4);
        float time = pick(6) == 0 ? -HUGE_VALF : std::uniform_real_distribution<float>(-10.0f, 10.0f)(rng_);
        // 0 and 1 are listed twice to come up more often; 9 and 255 lie outside the 0 to 3 that
        // the other entries use.
        const uint8_t kinds[] = {0, 1, 2, 3, 0, 1, 9, 255};
        for (size_t i = 0; i < n; ++i) {
            CurveKey k;
            k.time = time;
            k.value = anyFloat();
            // The comma operator keeps the three assignments under the one `if`, and runs them
            // from left to right.
            if (pick(2)) k.tension = anyFloat(), k.continuity = anyFloat(), k.bias = anyFloat();
            k.inKind = kinds[pick(8)];
            k.outKind = pick(2) ? k.inKind : kinds[pick(8)];
            c.keys.push_back(k);
            // The step is 0.25 to 3.75, never zero. Adding to minus infinity would leave it
            // unchanged and give two keys the same time, so the key after it restarts from -20, at
            // -19.75 to -16.25.
            time = (time == -HUGE_VALF ? -20.0f : time) + 0.25f + 0.5f * static_cast<float>(pick(8));
        }
        return c;
    }

    ParamRecord constant(ParamKind kind) {
        ParamRecord p;
        switch (kind) {
        case ParamKind::String: {
            // Beside plain text these hold what a YAML writer must quote or escape, bytes that are
            // not UTF-8, and words that unquoted would read as a comment, a list item or a
            // boolean.
            const char* texts[] = {"",
                                   "plain",
                                   "two\nlines \"quoted\" \\ tab\t",
                                   "caf\xc3\xa9 \xe2\x9c\x93",
                                   "\xff\xfe not utf-8",
                                   "#not a comment",
                                   "- 12",
                                   "true",
                                   "\x7f\x01"};
            p.text = texts[pick(9)];
            return p;
        }
        case ParamKind::Int:
        case ParamKind::Vector2Int:
        case ParamKind::Vector3Int:
        case ParamKind::Color:
            // A colour is a single packed word, whatever its component count. Two words in three
            // stay below 600; the others take any 32 bits, so negative integers occur too.
            for (int k = 0; k < (kind == ParamKind::Color ? 1 : componentCount(kind)); ++k)
                p.words.push_back(pick(3) ? pick(600) : static_cast<uint32_t>(rng_()));
            return p;
        default:
            for (int k = 0; k < componentCount(kind); ++k)
                p.words.push_back(floatToBits(anyFloat()));
            return p;
        }
    }

    // A parameter in any mode. `source` is the item a connection may name.
    ParamRecord param(ParamKind kind, int32_t source) {
        // Six equal draws: two give a constant, and one each an animation, a connection, an
        // unusual mode byte and an empty record.
        switch (pick(6)) {
        case 0:
        case 1:
            return constant(kind);
        case 2:
            // A string has no curves, so here the animated mode stands alone with nothing behind
            // it.
            if (kind == ParamKind::String) {
                ParamRecord p;
                p.mode = kAnimated;
                return p;
            }
            {
                std::vector<CurveRecord> curves;
                for (int k = 0; k < componentCount(kind); ++k) {
                    if (pick(3) == 0) {
                        CurveRecord c; // the shape the text writes as a bare number
                        CurveKey key;
                        key.value = anyFloat();
                        c.keys = {key};
                        curves.push_back(c);
                    } else {
                        curves.push_back(curve());
                    }
                }
                return ParamRecord::animated(curves);
            }
        case 3:
            return ParamRecord::connected(source);
        case 4: {
            ParamRecord p;
            // Gives 3 to 255, the largest value a byte holds, since pick(253) stops at 252.
            p.mode = static_cast<uint8_t>(3 + pick(253));
            return p;
        }
        default:
            return ParamRecord(); // mode 0 with nothing given: filled below
        }
    }

    // The lists get their lengths independently, so a corner can name a position that is not
    // there, as when no positions are drawn but the index is 2. Such a mesh tests whether records
    // are carried faithfully and is no usable shape.
    MeshRecord mesh() {
        MeshRecord m;
        for (size_t i = 0, n = pick(4); i < n; ++i)
            m.positions.push_back({anyFloat(), anyFloat(), anyFloat()});
        for (size_t i = 0, n = pick(3); i < n; ++i)
            m.normals.push_back({anyFloat(), anyFloat(), anyFloat()});
        for (size_t i = 0, n = pick(2); i < n; ++i)
            m.tangents.push_back({anyFloat(), anyFloat(), anyFloat()});
        for (size_t i = 0, n = pick(2); i < n; ++i)
            m.binormals.push_back({anyFloat(), anyFloat(), anyFloat()});
        for (size_t i = 0, n = pick(3); i < n; ++i)
            m.colours.push_back(
                {uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256))});
        for (size_t i = 0, n = pick(3); i < n; ++i)
            m.uvs.push_back({anyFloat(), anyFloat()});
        for (size_t i = 0, n = pick(5); i < n; ++i) {
            MeshCorner c;
            c.position = static_cast<int32_t>(pick(4));
            c.normal = static_cast<int32_t>(pick(3)) - 1;
            c.tangent = static_cast<int32_t>(pick(3)) - 1;
            c.binormal = static_cast<int32_t>(pick(2)) - 1;
            c.colour = static_cast<int32_t>(pick(3));
            for (size_t k = 0, u = pick(3); k < u; ++k)
                c.uvs.push_back(static_cast<int32_t>(pick(3)));
            m.corners.push_back(c);
        }
        // Faces have 0 to 5 corners, so empty and two-cornered ones occur. Index 4 is always past
        // the end, as there are at most four corners, 0 to 3.
        for (size_t i = 0, n = pick(4); i < n; ++i) {
            std::vector<int32_t> face;
            for (size_t k = 0, c = pick(6); k < c; ++k)
                face.push_back(static_cast<int32_t>(pick(5)));
            m.faces.push_back(face);
        }
        return m;
    }

    // Sources for connected parameters: the first items of a section,
    // wired to nothing, so nothing can form a cycle through them.
    struct Sources {
        // Item numbers count from 1 and must follow the order of the list in sourceOperators: type
        // 14 is item 1, type 104 item 2, and so on. Change both together.
        int32_t floatValue = 1, text = 2, adapter2 = 3, adapter3 = 4, adapter4 = 5;
        int32_t forKind(ParamKind kind) const {
            switch (kind) {
            case ParamKind::Float:
            case ParamKind::Int:
                return floatValue;
            case ParamKind::String:
                return text;
            case ParamKind::Vector2Float:
            case ParamKind::Vector2Int:
                return adapter2;
            case ParamKind::Vector3Float:
            case ParamKind::Vector3Int:
                return adapter3;
            default:
                return adapter4;
            }
        }
    };

    static std::vector<OperatorRecord> sourceOperators() {
        std::vector<OperatorRecord> out;
        // The order fixes the item numbers in Sources. None of these has children, so they take
        // exactly 1 to 5. Each id must exist in the table, as the lookup is dereferenced directly.
        for (int32_t id : {14, 104, 10, 22, 71}) {
            OperatorRecord op;
            op.typeId = id;
            for (const auto& p : findOperatorType(id)->params)
                op.params.push_back(zeroConstant(p.kind));
            out.push_back(op);
        }
        return out;
    }

    OperatorRecord randomOperator(const OperatorType& type, const Sources& sources) {
        OperatorRecord op;
        op.typeId = type.id;
        for (size_t i = 0; i < type.extraFields.size(); ++i)
            op.extras.push_back(pick(2) ? static_cast<int32_t>(pick(1024)) : static_cast<int32_t>(rng_()));
        for (const auto& spec : type.params) {
            ParamRecord p = param(spec.kind, sources.forKind(spec.kind));
            // Completes the empty record that param() may return. Strings are exempt because an
            // empty text is already a full constant.
            if (p.mode == kConstant && p.words.empty() && p.text.empty() && spec.kind != ParamKind::String)
                p = constant(spec.kind);
            op.params.push_back(p);
        }
        if (type.special == SpecialRecord::Png) op.png = tinyPng();
        if (type.special == SpecialRecord::Mesh) op.mesh = mesh();
        // One operator in five gets a count from -1 to -1000, which scene() sets back to 0 if the
        // operator later receives a child.
        if (pick(5) == 0) op.emptyChildCount = -static_cast<int32_t>(1 + pick(1000));
        return op;
    }

    // Every operator type of the table once (in a random nesting), plus
    // the sources, connections, a timeline and every rarity of the file.
    SceneFile scene() {
        SceneFile s;
        Sources sources;
        // Must come before any other root, or the numbers in Sources would point at the wrong
        // operators.
        s.main.roots = sourceOperators();
        // Points into a vector that may move its elements when it grows, so it is set again right
        // after each push_back.
        OperatorRecord* last = nullptr;
        for (const OperatorType& type : operatorTypes()) {
            if (type.id < 10) continue;
            OperatorRecord op = randomOperator(type, sources);
            // One time in three the new operator goes under the previous one and then becomes
            // `last` itself, so runs of hits make deeper chains and no operator gets more than one
            // child here.
            if (last && pick(3) == 0) {
                last->emptyChildCount = 0;
                last->children.push_back(op);
                last = &last->children.back();
            } else {
                s.main.roots.push_back(op);
                last = &s.main.roots.back();
            }
        }
        std::vector<int32_t> types; // by item id - 1
        // Visits a parent before its children, which is how items are numbered: the type of item 1
        // is at index 0. A std::function is used because the lambda calls itself.
        std::function<void(const OperatorRecord&)> walk = [&](const OperatorRecord& op) {
            types.push_back(op.typeId);
            for (const auto& c : op.children)
                walk(c);
        };
        for (const auto& r : s.main.roots)
            walk(r);
        auto count = static_cast<int32_t>(types.size());
        // The first number is 6 to count and the second 1 to 5, so no operator is joined to
        // itself. This needs more than five items, or pick would get 0.
        for (int i = 0; i < 6; ++i)
            s.main.connections.push_back({static_cast<int32_t>(6 + pick(count - 5)),
                                          static_cast<int32_t>(1 + pick(5)),
                                          pick(2) ? static_cast<int32_t>(pick(4)) : INT32_MAX});
        for (int t = 0, n = 1 + static_cast<int>(pick(3)); t < n; ++t) {
            std::vector<ClipRecord> track;
            // Draws inside braces run from left to right, so a seed keeps its meaning here. Each
            // track gets at least one clip, because the text form refuses an empty one.
            for (int c = 0, m = 1 + static_cast<int>(pick(3)); c < m; ++c)
                track.push_back({static_cast<int32_t>(1 + pick(count)), anyFloat(), anyFloat(),
                                 pick(2) ? 0.0f : anyFloat(), pick(2) ? 1.0f : anyFloat()});
            s.tracks.push_back(track);
        }
        // The audio target must be an array operator.
        for (int32_t id = 1; id <= count; ++id)
            if (findOperatorType(types[id - 1])->family == Family::Array) {
                // Uses the first array operator in item order and item 1 for the other five
                // entries. Up to two extra numbers may follow the six; without an array operator
                // the settings stay empty.
                s.settings = {1, 1, 1, 1, 1, id};
                for (size_t i = 0, n = pick(3); i < n; ++i)
                    s.settings.push_back(static_cast<int32_t>(rng_()));
                break;
            }
        s.renderTargets = {{1, 2, 3}, {static_cast<int32_t>(rng_()), -1, 0}};
        if (pick(2)) {
            SectionRecord loading;
            // Numbering starts again in this section, so its own copies of the sources are items 1
            // to 5 once more and the operator added next is item 6.
            loading.roots = sourceOperators();
            loading.roots.push_back(randomOperator(*findOperatorType(78), sources));
            loading.connections.push_back({6, 1, 0});
            s.loading = loading;
        }
        if (pick(2)) s.trailing = {0, 1, 2, 0xFF, 'x'};
        return s;
    }

    // Returns 0 to n - 1, so `pick(3) == 0` is true one time in three. `n` must be at least 1,
    // since 0 - 1 wraps round to the largest size.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  private:
    std::mt19937 rng_;
};

} // namespace lantern::test
