/*
 * Turns OBJ text into a MeshRecord, and writes a mesh as OBJ when that loses nothing. meshFromObj
 * decodes the bytes with objText, then ObjReader goes through the lines once, filling tables of
 * positions, uvs and normals and turning faces into corners that index them. Normals made for
 * faces carry negative placeholder indices until finishNormals gives them their places after the
 * last line. objThatReadsBack runs its own text through meshFromObj and compares both records as
 * bytes.
 */
#include "authoring/ObjMesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "authoring/AssetFiles.h"
#include "authoring/PolygonTriangulation.h"
#include "authoring/TextEncoding.h"

namespace lantern {

namespace {

// UTF-8 (a byte-order mark dropped), or UTF-16 with its byte-order mark
// turned into UTF-8. Zero bytes are refused: they mean another encoding
// (UTF-16 without a mark, UTF-32) or a file that is not text.
std::string objText(std::string_view bytes, const std::string& file) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    std::string text;
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool big = byte(0) == 0xFE;
        if (bytes.size() % 2 != 0)
            throw AssetError(file + ": UTF-16 text that ends in the middle of a character");
        auto unit = [&](size_t i) -> uint32_t {
            return big ? uint32_t(byte(i)) << 8 | byte(i + 1) : uint32_t(byte(i + 1)) << 8 | byte(i);
        };
        for (size_t i = 2; i < bytes.size(); i += 2) {
            uint32_t c = unit(i);
            // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600, and i skips the second unit. That unit ends at byte
            // i + 3, so the size test keeps the read inside the data. A half without its partner
            // falls to the refusal below.
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
                unit(i + 2) < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c < 0xE000) {
                throw AssetError(file + ": UTF-16 text with a broken surrogate pair");
            }
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += static_cast<char>(0xC0 | c >> 6);
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                text += static_cast<char>(0xE0 | c >> 12);
                text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | c >> 18);
                text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
                text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    } else {
        if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
            bytes.remove_prefix(3);
        text.assign(bytes);
    }
    // Little-endian UTF-32 starts with FF FE 00 00 and so passes for UTF-16 above; its zero units
    // arrive here as zero bytes.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        const long line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n');
        throw AssetError(
            file + ":" + std::to_string(line) +
            ": a zero byte: not OBJ text (OBJ files are UTF-8, or UTF-16 with a byte-order mark)");
    }
    return text;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Good for one file and one call: read() moves the mesh out at the end. text_ is a view, so the
// text must outlive the reader, as the local string in meshFromObj does.
class ObjReader {
  public:
    ObjReader(std::string_view text, const std::string& fileName, std::vector<std::string>* warnings)
        : text_(text), file_(fileName), warnings_(warnings) {}

    MeshRecord read() {
        // Entry 0 of the colour table is opaque white, the index readLine gives to positions
        // without a colour of their own.
        mesh_.colours.push_back({255, 255, 255, 255});
        size_t at = 0;
        // When the text is empty or ends in a newline, at reaches text_.size() and one more empty
        // line is read, which does nothing. After the last line at is past the size and the loop
        // ends.
        while (at <= text_.size()) {
            size_t end = text_.find('\n', at);
            if (end == std::string_view::npos) end = text_.size();
            ++line_;
            readLine(text_.substr(at, end - at));
            at = end + 1;
        }
        if (mesh_.faces.empty()) {
            std::string what = file_ + ": no faces (f lines) to make a mesh of";
            if (points_ + lines_ > 0)
                what += "; its " + plural(points_, "point", "points") + " and " +
                        plural(lines_, "line", "lines") +
                        " are not kept: meshes hold only triangles and quads";
            else if (degenerateFaces_ > 0)
                what += "; its " + plural(degenerateFaces_, "face has", "faces have") + " no area";
            throw AssetError(what);
        }
        giveBareCornersAUv();
        finishNormals();
        if (points_ + lines_ > 0)
            warn(file_ + ": " + plural(points_, "point", "points") + " and " +
                 plural(lines_, "line", "lines") + " dropped: meshes keep only triangles and quads");
        if (degenerateFaces_ > 0)
            warn(file_ + ": " + plural(degenerateFaces_, "face", "faces") + " without area dropped");
        return std::move(mesh_);
    }

  private:
    struct Corner {
        int32_t position, uv, normal; // -1 when absent
        bool operator==(const Corner&) const = default;
    };

    void warn(const std::string& message) const {
        if (warnings_)
            warnings_->push_back(message);
        else
            std::fprintf(stderr, "lantern: warning: %s\n", message.c_str());
    }

    [[noreturn]] void fail(int line, const std::string& message) const {
        throw AssetError(file_ + ":" + std::to_string(line) + ": " + message);
    }

    static std::vector<std::string_view> words(std::string_view s) {
        std::vector<std::string_view> out;
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            size_t start = i;
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i > start) out.push_back(s.substr(start, i - start));
        }
        return out;
    }

    float number(std::string_view word) const {
        auto f = parseFloat(word);
        if (!f) fail(line_, "expected a number, found '" + std::string(word) + "'");
        return *f;
    }

    template <size_t N>
    std::array<float, N> numbers(const std::vector<std::string_view>& w, size_t least) const {
        // w[0] is the keyword, hence the minus one. Numbers past N are ignored, and optional ones
        // that are missing stay 0: vt 0.5 gives (0.5, 0).
        if (w.size() - 1 < least)
            fail(line_,
                 "expected at least " + std::to_string(least) + " numbers after '" + std::string(w[0]) + "'");
        std::array<float, N> out{};
        for (size_t k = 0; k < N && k + 1 < w.size(); ++k)
            out[k] = number(w[k + 1]);
        return out;
    }

    // A 1-based or negative OBJ index into a list of `count` entries.
    int32_t index(std::string_view word, size_t count, const char* what) const {
        auto v = parseInt32(word);
        if (!v || *v == 0)
            fail(line_, std::string("expected a ") + what + " index, found '" + std::string(word) + "'");
        // Negative indices count back from the latest entry: with 8 entries, 1 gives 0, 8 and -1
        // give 7, and -8 gives 0. The sum is done in 64 bits so that extreme values reach the
        // range check without overflow.
        int64_t i = *v > 0 ? int64_t(*v) - 1 : int64_t(count) + *v;
        if (i < 0 || i >= int64_t(count))
            fail(line_, std::string(what) + " index " + std::string(word) + " is outside the " +
                            std::to_string(count) + " defined so far");
        return static_cast<int32_t>(i);
    }

    Corner corner(std::string_view word) const {
        Corner c{-1, -1, -1};
        // Splits position/uv/normal, of which the last two may be absent. In 3//5 the slashes are
        // at 1 and 2, so the uv is empty and stays -1, the position becomes 2 and the normal 4.
        size_t a = word.find('/');
        c.position = index(word.substr(0, a), mesh_.positions.size(), "position");
        if (a == std::string_view::npos) return c;
        size_t b = word.find('/', a + 1);
        std::string_view uv =
            word.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
        if (!uv.empty()) c.uv = index(uv, mesh_.uvs.size(), "texture coordinate");
        if (b != std::string_view::npos) c.normal = index(word.substr(b + 1), objNormals_, "normal");
        return c;
    }

    void readLine(std::string_view s) {
        size_t hash = s.find('#');
        if (hash != std::string_view::npos) s = s.substr(0, hash);
        auto w = words(s);
        if (w.empty()) return;
        if (w[0] == "v") {
            mesh_.positions.push_back(numbers<3>(w, 3));
            // "v x y z r g b": a colour per position, 0 to 1 a channel.
            positionColours_.push_back(w.size() == 7 ? colour(w) : 0);
        } else if (w[0] == "vn") {
            // File normals keep their indices; made face normals go after them.
            normalsFromFile_.push_back(numbers<3>(w, 3));
            ++objNormals_;
        } else if (w[0] == "vt") {
            mesh_.uvs.push_back(numbers<2>(w, 1));
        } else if (w[0] == "f") {
            readFace(w);
        } else if (w[0] == "p") {
            points_ += w.size() - 1;
        } else if (w[0] == "l") {
            // A polyline of k points has k - 1 segments: l 1 2 3 is four words and counts 2.
            // Keywords not listed here, such as o, g or usemtl, are ignored.
            lines_ += w.size() > 2 ? w.size() - 2 : 0;
        }
    }

    // The colour table index of the colour in words 4 to 6.
    int32_t colour(const std::vector<std::string_view>& w) {
        std::array<uint8_t, 4> c{0, 0, 0, 255};
        for (int k = 0; k < 3; ++k) {
            const float f = number(w[4 + k]);
            // NaN is replaced before the clamp, as lround has no defined result for it. A channel
            // of 0.5 gives 127.5 and rounds to 128.
            c[k] =
                static_cast<uint8_t>(std::lround(std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f) * 255.0f));
        }
        // Alpha is 255 for each colour read here, so three channels identify an entry. emplace
        // changes nothing for a known key and returns its earlier index.
        const uint32_t key = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
        auto [it, added] = colourIndex_.emplace(key, static_cast<int32_t>(mesh_.colours.size()));
        if (added) mesh_.colours.push_back(c);
        return it->second;
    }

    void readFace(const std::vector<std::string_view>& w) {
        size_t n = w.size() - 1;
        if (n < 3) fail(line_, "a face needs at least 3 corners, found " + std::to_string(n));
        std::vector<Corner> corners;
        for (size_t k = 1; k < w.size(); ++k)
            corners.push_back(corner(w[k]));
        // An outline walked several times over is read once.
        for (size_t period = 1; n > 4 && period < n; ++period) {
            // Looks for the shortest divisor of n after which the corners repeat in position, uv
            // and normal. For a b c d a b c d, n is 8: periods 1 and 2 fail, 4 matches and four
            // corners remain. A long face that only repeats one or two corners shrinks below 3 and
            // is dropped next.
            if (n % period != 0) continue;
            bool repeats = true;
            for (size_t k = period; k < n && repeats; ++k)
                repeats = corners[k] == corners[k % period];
            if (repeats) {
                corners.resize(period);
                break;
            }
        }
        if (corners.size() < 3) {
            ++degenerateFaces_;
            return;
        }
        std::optional<int32_t> faceNormal; // made once, for the corners that need it
        // Corners with a file normal keep its index. The others share one normal made from the
        // whole outline, also across the triangles of a split polygon; a face that needs none adds
        // none.
        auto normalOf = [&](const Corner& c) {
            if (c.normal >= 0) return c.normal;
            if (!faceNormal) faceNormal = addFaceNormal(corners);
            return *faceNormal;
        };
        if (corners.size() <= 4) {
            std::vector<int32_t> face;
            for (const Corner& c : corners)
                face.push_back(recordCorner(c.position, c.uv, normalOf(c)));
            mesh_.faces.push_back(std::move(face));
            return;
        }
        // Polygons of more corners become triangles.
        std::vector<std::array<float, 3>> outline;
        for (const Corner& c : corners)
            outline.push_back(mesh_.positions[c.position]);
        // The triangles hold indices into outline, which runs parallel to corners, so each corner
        // keeps its uv and normal. An empty result counts as a face without area.
        const auto triangles = triangulatePolygon(outline);
        if (triangles.empty()) ++degenerateFaces_;
        for (const auto& t : triangles) {
            std::vector<int32_t> face;
            for (int32_t k : t)
                face.push_back(recordCorner(corners[k].position, corners[k].uv, normalOf(corners[k])));
            mesh_.faces.push_back(std::move(face));
        }
    }

    // Newell's method: robust for polygons that are not quite planar.
    int32_t addFaceNormal(const std::vector<Corner>& corners) {
        // Sums over the edges, the one from the last corner to the first included. For the square
        // (0,0) (1,0) (1,1) (0,1) at z = 0, nz adds 0, 0, 2 and 0, so a counter-clockwise outline
        // gets (0, 0, 1). An outline whose sums are all 0 keeps that same default.
        double nx = 0, ny = 0, nz = 0;
        for (size_t k = 0; k < corners.size(); ++k) {
            const auto& p = mesh_.positions[corners[k].position];
            const auto& q = mesh_.positions[corners[(k + 1) % corners.size()].position];
            nx += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
            ny += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
            nz += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
        }
        double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        std::array<float, 3> n{0, 0, 1};
        if (length > 0) n = {float(nx / length), float(ny / length), float(nz / length)};
        // Final indices are not known yet, as more vn lines may follow, so the first made normal
        // becomes -1 and the second -2. This does not clash with -1 for an absent normal: normalOf
        // replaces that before a corner is recorded.
        madeNormals_.push_back(n);
        return -static_cast<int32_t>(madeNormals_.size()); // resolved in finishNormals
    }

    int32_t recordCorner(int32_t position, int32_t uv, int32_t normal) {
        // Equal triples share one corner. The colour needs no place in the key, because it follows
        // from the position. uvCorners_ grows only with new corners, so it can be compared with
        // the size of mesh_.corners.
        auto key = std::make_tuple(position, uv, normal);
        auto it = corners_.find(key);
        if (it != corners_.end()) return it->second;
        MeshCorner c;
        c.position = position;
        c.normal = normal;
        c.colour = positionColours_[position];
        if (uv >= 0) {
            c.uvs = {uv};
            ++uvCorners_;
        }
        int32_t id = static_cast<int32_t>(mesh_.corners.size());
        mesh_.corners.push_back(std::move(c));
        corners_.emplace(key, id);
        return id;
    }

    // A mesh has one uv count for all its corners: when some corners have a
    // texture coordinate, those without one share an added (0, 0).
    void giveBareCornersAUv() {
        // Nothing is added when no corner has a uv or when all of them do.
        if (uvCorners_ == 0 || uvCorners_ == mesh_.corners.size()) return;
        const int32_t added = static_cast<int32_t>(mesh_.uvs.size());
        mesh_.uvs.push_back({0, 0});
        for (auto& c : mesh_.corners)
            if (c.uvs.empty()) c.uvs = {added};
        warn(file_ + ": " +
             plural(mesh_.corners.size() - uvCorners_, "face corner has", "face corners have") +
             " no texture coordinate where others have one; they get (0, 0)");
    }

    // File normals first, made face normals after them.
    void finishNormals() {
        mesh_.normals = normalsFromFile_;
        int32_t made = static_cast<int32_t>(normalsFromFile_.size());
        // With 5 file normals, -1 becomes 5 and -2 becomes 6, which matches the order of the
        // insertion below.
        for (auto& c : mesh_.corners)
            if (c.normal < 0) c.normal = made + (-c.normal - 1);
        mesh_.normals.insert(mesh_.normals.end(), madeNormals_.begin(), madeNormals_.end());
    }

  private:
    std::string_view text_;
    std::string file_;
    std::vector<std::string>* warnings_;
    int line_ = 0;
    MeshRecord mesh_;
    std::vector<std::array<float, 3>> normalsFromFile_, madeNormals_;
    std::vector<int32_t> positionColours_; // colour table index per position
    std::map<uint32_t, int32_t> colourIndex_;
    size_t objNormals_ = 0;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> corners_;
    size_t uvCorners_ = 0;
    size_t points_ = 0, lines_ = 0, degenerateFaces_ = 0;
};

} // namespace

MeshRecord meshFromObj(std::string_view bytes, const std::string& fileName,
                       std::vector<std::string>* warnings) {
    const std::string text = objText(bytes, fileName);
    return ObjReader(text, fileName, warnings).read();
}

std::optional<std::string> objThatReadsBack(const MeshRecord& mesh, const std::string& title) {
    // Cheap refusals first; the read-back below decides the rest.
    if (!mesh.tangents.empty() || !mesh.binormals.empty() || mesh.faces.empty()) return std::nullopt;
    std::string text = "# " + title + "\n";
    // Starts after the hash and space and stops before the final newline. A line break inside the
    // title would end the comment and let the rest be read as OBJ.
    for (size_t k = 2; k + 1 < text.size(); ++k)
        if (static_cast<unsigned char>(text[k]) < 0x20) text[k] = '?'; // one comment line
    char buf[64];
    auto floats = [&](const char* tag, const float* v, int n) {
        text += tag;
        for (int k = 0; k < n; ++k) {
            if (!std::isfinite(v[k])) return false;
            // Nine significant digits are enough to read the same float back.
            std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v[k]));
            text += buf;
        }
        text += '\n';
        return true;
    };
    for (const auto& p : mesh.positions)
        if (!floats("v", p.data(), 3)) return std::nullopt;
    for (const auto& n : mesh.normals)
        if (!floats("vn", n.data(), 3)) return std::nullopt;
    for (const auto& uv : mesh.uvs)
        if (!floats("vt", uv.data(), 2)) return std::nullopt;
    for (const auto& face : mesh.faces) {
        text += 'f';
        for (int32_t k : face) {
            if (k < 0 || static_cast<size_t>(k) >= mesh.corners.size()) return std::nullopt;
            const MeshCorner& c = mesh.corners[k];
            if (c.uvs.size() > 1 || c.position < 0 || c.normal < 0) return std::nullopt;
            // OBJ counts from 1: position 0 and normal 2 without a uv become 1//3, which corner()
            // reads back as the same indices.
            text += ' ' + std::to_string(c.position + 1) + '/' +
                    (c.uvs.empty() ? std::string() : std::to_string(c.uvs[0] + 1)) + '/' +
                    std::to_string(c.normal + 1);
        }
        text += '\n';
    }
    std::vector<std::string> warnings;
    try {
        // The reader numbers corners by first use, makes each colour white and splits faces of
        // more than 4 corners, so a mesh that differs in any of this gives other bytes and is
        // refused. A warning refuses it too; collecting warnings in the vector also keeps them off
        // stderr.
        const MeshRecord back = meshFromObj(text, title, &warnings);
        std::vector<uint8_t> a, b;
        writeMeshRecord(a, mesh);
        writeMeshRecord(b, back);
        if (a != b || !warnings.empty()) return std::nullopt;
    } catch (const AssetError&) {
        return std::nullopt;
    }
    return text;
}

} // namespace lantern
