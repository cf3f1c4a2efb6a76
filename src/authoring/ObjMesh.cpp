#include "authoring/ObjMesh.h"

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "authoring/AssetFiles.h"
#include "authoring/TextEncoding.h"

namespace lantern {

namespace {

class ObjReader {
  public:
    ObjReader(std::string_view text, const std::string& fileName) : text_(text), file_(fileName) {}

    MeshRecord read() {
        mesh_.colours.push_back({255, 255, 255, 255});
        size_t at = 0;
        while (at <= text_.size()) {
            size_t end = text_.find('\n', at);
            if (end == std::string_view::npos) end = text_.size();
            ++line_;
            readLine(text_.substr(at, end - at));
            at = end + 1;
        }
        if (uvCorners_ > 0 && uvCorners_ != mesh_.corners.size())
            fail(firstBareUvLine_, "every face corner needs a texture coordinate when any has one");
        finishNormals();
        return std::move(mesh_);
    }

  private:
    struct Corner {
        int32_t position, uv, normal; // -1 when absent
    };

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
        int64_t i = *v > 0 ? int64_t(*v) - 1 : int64_t(count) + *v;
        if (i < 0 || i >= int64_t(count))
            fail(line_, std::string(what) + " index " + std::string(word) + " is outside the " +
                            std::to_string(count) + " defined so far");
        return static_cast<int32_t>(i);
    }

    Corner corner(std::string_view word) const {
        Corner c{-1, -1, -1};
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
        } else if (w[0] == "vn") {
            // File normals keep their indices; made face normals go after them.
            normalsFromFile_.push_back(numbers<3>(w, 3));
            ++objNormals_;
        } else if (w[0] == "vt") {
            mesh_.uvs.push_back(numbers<2>(w, 1));
        } else if (w[0] == "f") {
            readFace(w);
        }
    }

    void readFace(const std::vector<std::string_view>& w) {
        size_t n = w.size() - 1;
        if (n != 3 && n != 4) fail(line_, "a face needs 3 or 4 corners, found " + std::to_string(n));
        std::vector<Corner> corners;
        for (size_t k = 1; k < w.size(); ++k)
            corners.push_back(corner(w[k]));
        std::optional<int32_t> faceNormal; // made once, for the corners that need it
        std::vector<int32_t> face;
        for (Corner c : corners) {
            if (c.normal < 0 && !faceNormal) faceNormal = addFaceNormal(corners);
            face.push_back(recordCorner(c.position, c.uv, c.normal >= 0 ? c.normal : *faceNormal));
        }
        mesh_.faces.push_back(std::move(face));
    }

    // Newell's method: robust for quads that are not quite planar.
    int32_t addFaceNormal(const std::vector<Corner>& corners) {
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
        madeNormals_.push_back(n);
        return -static_cast<int32_t>(madeNormals_.size()); // resolved in finishNormals
    }

    int32_t recordCorner(int32_t position, int32_t uv, int32_t normal) {
        auto key = std::make_tuple(position, uv, normal);
        auto it = corners_.find(key);
        if (it != corners_.end()) return it->second;
        MeshCorner c;
        c.position = position;
        c.normal = normal;
        c.colour = 0;
        if (uv >= 0) {
            c.uvs = {uv};
            ++uvCorners_;
        } else if (firstBareUvLine_ == 0) {
            firstBareUvLine_ = line_;
        }
        int32_t id = static_cast<int32_t>(mesh_.corners.size());
        mesh_.corners.push_back(std::move(c));
        corners_.emplace(key, id);
        return id;
    }

    // File normals first, made face normals after them.
    void finishNormals() {
        mesh_.normals = normalsFromFile_;
        int32_t made = static_cast<int32_t>(normalsFromFile_.size());
        for (auto& c : mesh_.corners)
            if (c.normal < 0) c.normal = made + (-c.normal - 1);
        mesh_.normals.insert(mesh_.normals.end(), madeNormals_.begin(), madeNormals_.end());
    }

  private:
    std::string_view text_;
    std::string file_;
    int line_ = 0;
    MeshRecord mesh_;
    std::vector<std::array<float, 3>> normalsFromFile_, madeNormals_;
    size_t objNormals_ = 0;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> corners_;
    size_t uvCorners_ = 0;
    int firstBareUvLine_ = 0;
};

} // namespace

MeshRecord meshFromObj(std::string_view text, const std::string& fileName) {
    return ObjReader(text, fileName).read();
}

} // namespace lantern
