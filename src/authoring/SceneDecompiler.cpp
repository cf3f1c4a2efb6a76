// Records to scene text. Everything is written in the plainest form that
// compiles back to the same bytes; rarities a hand-written scene never has
// (unknown mode bytes, NaN payloads, negative empty counts, bytes after the
// settings) get explicit, named forms instead of being lost.

#include "authoring/SceneDecompiler.h"

#include <filesystem>
#include <set>

#include <yaml-cpp/yaml.h>

#include "Operators/Text/StoredText.h"
#include "authoring/AuthoringError.h"
#include "authoring/ObjMesh.h"
#include "authoring/TextEncoding.h"
#include "authoring/TypeFacts.h"
#include "authoring/Vocabulary.h"
#include "core/ValueOperators.h"

namespace lantern {

namespace {

namespace voc = vocabulary;

// Trees deeper than this continue flat ("childrenFollow"), so the text
// stays within the nesting a YAML reader accepts.
constexpr int kFlattenDepth = 48;

// Lowercases the first letter and leaves the rest, so the result plus a counter makes a name: the
// second "PerlinNoise2" becomes "perlinNoise2_2". The type name must not be empty, because its
// last character is read.
std::string baseName(const std::string& typeName) {
    std::string name = typeName;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    // "perlinNoise2" + "1" would read as the 21st perlinNoise.
    if (std::isdigit(static_cast<unsigned char>(name.back()))) name += '_';
    return name;
}

// Appends one name per operator in the order forEachOperatorRecord visits them, so the operator
// with item id n has its name at index n - 1. The counters belong to the caller and are kept per
// type id, which lets numbering run on from one section into the next.
void nameSection(const SectionRecord& section, std::map<int32_t, int>& counters,
                 std::vector<std::string>& out) {
    forEachOperatorRecord(section, [&](const OperatorRecord& op, int) {
        // A type id missing from the table still gets a name. Id 57 gives "operator57", and since
        // that ends in a digit the first one is called "operator57_1".
        const OperatorType* type = findOperatorType(op.typeId);
        out.push_back(baseName(type ? type->name : "operator" + std::to_string(op.typeId)) +
                      std::to_string(++counters[op.typeId]));
    });
}

// Compares stored words, not float values: 0.0 and -0.0 count as different, and a NaN equals
// itself when its bits match. The source id and the curves are not compared, so the answer is only
// meaningful for constants; a connected or animated parameter differs from a constant by its mode.
bool sameBits(const ParamRecord& a, const ParamRecord& b) {
    return a.mode == b.mode && a.words == b.words && a.text == b.text;
}

// The curve the compiler makes for a plain number in an animated vector.
bool isConstantCurve(const CurveRecord& c) {
    // Any outside mode, or a second key, holds something that a single number could not carry.
    if (c.beforeMode != 0 || c.afterMode != 0 || c.keys.size() != 1) return false;
    const CurveKey& k = c.keys[0];
    // The zero tests are on bits, so a key whose tension is -0.0 is not constant and stays a
    // written curve. The key's value is not tested, since that is the number that gets written.
    return floatToBits(k.time) == 0 && floatToBits(k.tension) == 0 && floatToBits(k.continuity) == 0 &&
           floatToBits(k.bias) == 0 && k.inKind == 0 && k.outKind == 0;
}

// Turns one parsed scene into text. It keeps a reference to the scene, so the scene must outlive
// it, and run() is meant for one call per object because the emitter, the mesh files and the
// needed ids all accumulate.
class Decompiler {
  public:
    // The scene as parseScene returns it, and the length of its bytes.
    // meshFolder: where meshes OBJ can carry go as files; empty: inline.
    Decompiler(const SceneFile& scene, size_t inflatedSize, const std::string& sourceName,
               const std::string& meshFolder = "")
        : scene_(scene), inflatedSize_(inflatedSize), source_(sourceName), meshFolder_(meshFolder) {
        // The names must exist before run(): their counts are the upper bounds for the reference
        // checks, and every written reference is looked up in them.
        names_ = deriveNames(scene);
    }

    // The mesh files written by run().
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

    // Collects all referenced ids before writing anything, because an operator's name is written
    // with the operator itself, often before the parameter, connection, clip or setting that
    // refers to it.
    std::string run() {
        // Ids count from 1 separately in each section, so loading and main have their own name
        // lists and their own sets of needed ids.
        if (scene_.loading) markReferenced(*scene_.loading, loadingNeeded_, names_.loading.size(), "loading");
        markReferenced(scene_.main, mainNeeded_, names_.main.size(), "main");
        // Clip targets are ids in the main section, so those operators need a written name even if
        // no parameter or connection mentions them.
        for (const auto& track : scene_.tracks)
            for (const auto& clip : track)
                mainNeeded_.insert(clip.target);
        // Only the first six settings are written by operator name. Later entries go out as plain
        // numbers under "extraIds" and so need no name.
        for (size_t k = 0; k < scene_.settings.size() && k < 6; ++k)
            mainNeeded_.insert(scene_.settings[k]);

        out_.SetIndent(2);
        out_ << YAML::Comment("lantern scene: 'lantern compile' turns this text into a data.bin");
        out_ << YAML::BeginMap;
        // The loading section gets a map of its own because emitSection writes the same keys for
        // both sections; the main section's keys sit at the top level.
        if (scene_.loading) {
            out_ << YAML::Key << "loading" << YAML::Value << YAML::BeginMap;
            emitSection(*scene_.loading, names_.loading, loadingNeeded_);
            out_ << YAML::EndMap;
        }
        emitProgressTotal();
        if (!scene_.renderTargets.empty()) {
            out_ << YAML::Key << "renderTargets" << YAML::Value << YAML::BeginSeq;
            for (const auto& t : scene_.renderTargets)
                out_ << YAML::Flow << YAML::BeginSeq << t[0] << t[1] << t[2] << YAML::EndSeq;
            out_ << YAML::EndSeq;
        }
        emitSection(scene_.main, names_.main, mainNeeded_);
        emitTracks();
        emitSettings();
        if (!scene_.trailing.empty())
            out_ << YAML::Key << "trailingBytes" << YAML::Value << YAML::Literal
                 << encodeBase64Lines(scene_.trailing.data(), scene_.trailing.size());
        out_ << YAML::EndMap;
        // The YAML emitter does not throw on a bad write; it remembers the error and ignores what
        // follows. One check at the end therefore covers every write above.
        if (!out_.good())
            throw AuthoringError(source_, 0, 0, "cannot write the text: " + out_.GetLastError());
        return std::string(out_.c_str()) + "\n";
    }

  private:
    // --- which operators need their name written ---

    void markReferenced(const SectionRecord& section, std::set<int32_t>& needed, size_t count,
                        const char* title) {
        // Flattened in visiting order so that index i is item id i + 1, the number the error
        // message gives.
        std::vector<const OperatorRecord*> flat;
        forEachOperatorRecord(section, [&](const OperatorRecord& op, int) { flat.push_back(&op); });
        for (size_t i = 0; i < flat.size(); ++i) {
            const OperatorRecord& op = *flat[i];
            const OperatorType* type = findOperatorType(op.typeId);
            for (size_t p = 0; p < op.params.size(); ++p) {
                // Only connected parameters hold a source id worth reading; for other modes the
                // field is ignored.
                if (op.params[p].mode != kConnected) continue;
                int32_t source = op.params[p].source;
                // emitParameter later uses source - 1 as an index into the names, so the id has to
                // be within 1..count. With 10 operators, 0 and 11 both throw here, before any text
                // is written.
                if (source < 1 || static_cast<size_t>(source) > count)
                    throw AuthoringError(source_, 0, 0,
                                         std::string(title) + " section, item " + std::to_string(i + 1) +
                                             " (" + type->name + "): parameter '" + type->params[p].name +
                                             "' names item " + std::to_string(source) + ", expected 1.." +
                                             std::to_string(count));
                needed.insert(source);
            }
        }
        // Both ends of a connection are written by name in emitSection, so both operators must
        // carry one.
        for (const auto& c : section.connections) {
            needed.insert(c.source);
            needed.insert(c.target);
        }
    }

    // --- scalars ---

    void emitFloat(float f) {
        // An empty result from formatFloat means there is no number text to write. The 32 raw bits
        // then go out as {bits: ...} in hex, so the value is kept exactly.
        std::string text = formatFloat(f);
        if (!text.empty())
            out_ << text;
        else
            out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "bits" << YAML::Value
                 << formatHex32(floatToBits(f)) << YAML::EndMap;
    }

    // Writes the bytes from lowest to highest: 0x80FF4020 becomes "#2040ff80". The quotes are
    // needed because an unquoted # at the start of a YAML value begins a comment.
    void emitColor(uint32_t packed) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", packed & 0xFF, (packed >> 8) & 0xFF,
                      (packed >> 16) & 0xFF, packed >> 24);
        out_ << YAML::DoubleQuoted << buf;
    }

    // Stored bytes back to scene text (UTF-8), in the spelling that compiles
    // to the same bytes: plain text for the form the compiler picks by
    // itself, {utf8: ...} for a UTF-8 text that Windows-1252 could hold,
    // {base64: ...} for anything else.
    void emitText(const std::string& text) {
        // The length is capped because substr throws when it starts past the end, which a text
        // shorter than the mark would cause. The remainder only has meaning once isUtf8Text has
        // confirmed the form.
        const std::string_view rest = std::string_view(text).substr(std::min(text.size(), kUtf8Mark.size()));
        if (isUtf8Text(text) && isValidUtf8(rest)) {
            // Encodes the text again and compares, instead of repeating the compiler's choice of
            // encoding here. If the plain spelling would come out as other bytes, the explicit
            // utf8 form is written.
            if (encodeStoredText(decodeUtf8(rest)) == text)
                out_ << YAML::DoubleQuoted << std::string(rest);
            else
                out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "utf8" << YAML::Value
                     << YAML::DoubleQuoted << std::string(rest) << YAML::EndMap;
            return;
        }
        // Windows-1252: every byte is a character, and the compiler gives
        // the same bytes back for them.
        const std::string plain = encodeUtf8(decodeWindows1252(text));
        // The same round trip decides here. On a mismatch the original stored bytes are written,
        // not the decoded text, so nothing depends on the conversion.
        if (encodeStoredText(decodeUtf8(plain)) == text)
            out_ << YAML::DoubleQuoted << plain;
        else
            out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "base64" << YAML::Value
                 << encodeBase64(reinterpret_cast<const uint8_t*>(text.data()), text.size()) << YAML::EndMap;
    }

    // Kinds beyond the end of the name table are written as their number, so an unknown byte
    // survives.
    void emitKind(uint8_t kind) {
        if (kind < std::size(voc::kInterpolation))
            out_ << std::string(voc::kInterpolation[kind]);
        else
            out_ << static_cast<int>(kind);
    }

    // --- parameters ---

    void emitConstant(ParamKind kind, const ParamRecord& p) {
        // Single values are written directly and return; every other kind falls through to the
        // list below, one entry per stored word.
        switch (kind) {
        case ParamKind::Float:
            emitFloat(bitsToFloat(p.words[0]));
            return;
        case ParamKind::Int:
            // Words are stored unsigned, so the cast brings back the sign: 0xFFFFFFFF is written
            // as -1.
            out_ << static_cast<int32_t>(p.words[0]);
            return;
        case ParamKind::String:
            emitText(p.text);
            return;
        case ParamKind::Color:
            emitColor(p.words[0]);
            return;
        default:
            break;
        }
        // Integer vectors need the signed cast for each component; the remaining vector kinds hold
        // float bits.
        bool integers = kind == ParamKind::Vector2Int || kind == ParamKind::Vector3Int;
        out_ << YAML::Flow << YAML::BeginSeq;
        for (uint32_t w : p.words) {
            if (integers)
                out_ << static_cast<int32_t>(w);
            else
                emitFloat(bitsToFloat(w));
        }
        out_ << YAML::EndSeq;
    }

    void emitCurve(const CurveRecord& c) {
        // The most common kind becomes the curve's default, so most keys
        // can be written as [time, value].
        int counts[256] = {};
        // Each key counts twice, once for its incoming and once for its outgoing kind, since
        // either may differ from the curve's default.
        for (const auto& k : c.keys)
            ++counts[k.inKind], ++counts[k.outKind];
        // The comparison is strict, so the lowest kind wins a tie. Keys with in/out kinds 1/1, 1/2
        // and 2/2 count three each for 1 and 2; kind 1 becomes the default, the first key is
        // written short, the second adds "out" and the third adds both. A curve without keys keeps
        // kind 0.
        uint8_t kind = 0;
        for (int k = 1; k < 256; ++k)
            if (counts[k] > counts[kind]) kind = static_cast<uint8_t>(k);
        out_ << YAML::BeginMap;
        if (c.beforeMode != 0)
            out_ << YAML::Key << "before" << YAML::Value << std::string(voc::kOutsideMode[c.beforeMode]);
        if (c.afterMode != 0)
            out_ << YAML::Key << "after" << YAML::Value << std::string(voc::kOutsideMode[c.afterMode]);
        // Kind 0 is what a missing "kind" stands for, so only another default is written.
        if (kind != 0) {
            out_ << YAML::Key << "kind" << YAML::Value;
            emitKind(kind);
        }
        out_ << YAML::Key << "keys" << YAML::Value << YAML::BeginSeq;
        for (const auto& k : c.keys) {
            // The short form has room for time and value only, so it is allowed only if everything
            // else equals what the reader would fill in. The shape values are compared as bits,
            // which makes a -0.0 tension take the long form.
            bool plain = floatToBits(k.tension) == 0 && floatToBits(k.continuity) == 0 &&
                         floatToBits(k.bias) == 0 && k.inKind == kind && k.outKind == kind;
            if (plain) {
                out_ << YAML::Flow << YAML::BeginSeq;
                emitFloat(k.time);
                emitFloat(k.value);
                out_ << YAML::EndSeq;
                continue;
            }
            out_ << YAML::Flow << YAML::BeginMap;
            out_ << YAML::Key << "time" << YAML::Value;
            emitFloat(k.time);
            out_ << YAML::Key << "value" << YAML::Value;
            emitFloat(k.value);
            const std::pair<const char*, float> shape[] = {
                {"tension", k.tension}, {"continuity", k.continuity}, {"bias", k.bias}};
            for (auto [name, v] : shape)
                if (floatToBits(v) != 0) {
                    out_ << YAML::Key << name << YAML::Value;
                    emitFloat(v);
                }
            // Compared with the default chosen for this curve, not with 0: in a curve of kind 2, a
            // key with kind 0 must say so.
            if (k.inKind != kind) {
                out_ << YAML::Key << "in" << YAML::Value;
                emitKind(k.inKind);
            }
            if (k.outKind != kind) {
                out_ << YAML::Key << "out" << YAML::Value;
                emitKind(k.outKind);
            }
            out_ << YAML::EndMap;
        }
        out_ << YAML::EndSeq << YAML::EndMap;
    }

    void emitAnimated(ParamKind kind, const ParamRecord& p) {
        // Scalar kinds have a single curve, written as a bare map; vector kinds become a list with
        // one entry per component.
        if (kind == ParamKind::Float || kind == ParamKind::Int) {
            emitCurve(p.curves[0]);
            return;
        }
        // Components that only hold a number are written as that number;
        // at least one must stay a curve, or the list reads as a constant.
        size_t keepCurve = p.curves.size();
        // Looks for the first component that is a real curve. Once one is found the list cannot be
        // mistaken for a constant, and any further real curves are written in full by the loop
        // below anyway.
        for (size_t k = 0; k < p.curves.size() && keepCurve == p.curves.size(); ++k)
            if (!isConstantCurve(p.curves[k])) keepCurve = k;
        // All components are constant, so the first is spelled out as a curve. Constant curves of
        // 1, 2 and 3 give a one-key curve followed by the numbers 2 and 3.
        if (keepCurve == p.curves.size()) keepCurve = 0;
        out_ << YAML::BeginSeq;
        for (size_t k = 0; k < p.curves.size(); ++k) {
            if (k != keepCurve && isConstantCurve(p.curves[k]))
                emitFloat(p.curves[k].keys[0].value);
            else
                emitCurve(p.curves[k]);
        }
        out_ << YAML::EndSeq;
    }

    void emitParameter(ParamKind kind, const ParamRecord& p, const std::vector<std::string>& names) {
        // For these modes the record has no value to write, so the mode number itself is all that
        // is kept. This test must come before the animated branch, which would otherwise try to
        // read curves from a string parameter.
        bool carriesNothing = p.mode > kConnected || (p.mode == kAnimated && kind == ParamKind::String);
        if (carriesNothing) {
            out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "rawMode" << YAML::Value
                 << static_cast<int>(p.mode) << YAML::EndMap;
        } else if (p.mode == kConnected) {
            // markReferenced has already checked this id and marked its operator, so the name
            // written here also appears on the operator.
            out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "ref" << YAML::Value << names[p.source - 1]
                 << YAML::EndMap;
        } else if (p.mode == kAnimated) {
            emitAnimated(kind, p);
        } else {
            emitConstant(kind, p);
        }
    }

    // --- operators ---

    static bool isBare(const OperatorRecord& op, const OperatorType& type, bool named) {
        // An operator may shrink to its bare type name only if nothing is lost by it. Whatever
        // emitOperator can write beyond the type has to be tested here too, or it would vanish
        // from the text without an error.
        if (named || !op.children.empty() || op.emptyChildCount != 0 || !op.png.empty()) return false;
        // A mesh record with all lists empty counts as no mesh, so it does not stop the short
        // form.
        if (op.mesh &&
            (!op.mesh->positions.empty() || !op.mesh->normals.empty() || !op.mesh->tangents.empty() ||
             !op.mesh->binormals.empty() || !op.mesh->colours.empty() || !op.mesh->uvs.empty() ||
             !op.mesh->corners.empty() || !op.mesh->faces.empty()))
            return false;
        for (int32_t e : op.extras)
            if (e != 0) return false;
        const auto& defaults = typeFacts(type).defaults;
        // Parameters and defaults are matched by position, so both follow the order of the type's
        // schema.
        for (size_t i = 0; i < op.params.size(); ++i)
            if (!sameBits(op.params[i], defaults[i])) return false;
        return true;
    }

    // One tree in file order, without recursion: an operator is opened,
    // its children are written, then it is closed.
    struct OpenOperator {
        // Points into the scene's own records, which do not move while the text is written.
        const OperatorRecord* op;
        // Counts real tree depth, also for children written flat, so everything below a flattened
        // operator is flattened as well.
        int depth;
        size_t next; // the next child to write
        bool flat;   // the children follow in the enclosing list
    };

    void emitTree(const OperatorRecord& root, const std::vector<std::string>& names,
                  const std::set<int32_t>& needed) {
        // Operators whose children are not all written yet, innermost last. The depth of a stored
        // tree is thus limited by memory and not by the call stack.
        std::vector<OpenOperator> open;
        emitOperator(root, 0, names, needed, open);
        while (!open.empty()) {
            OpenOperator& top = open.back();
            if (top.next == top.op->children.size()) {
                // A flat operator had its map closed when it was opened and never began a list, so
                // there is nothing to close for it.
                if (!top.flat) out_ << YAML::EndSeq << YAML::EndMap;
                open.pop_back();
                continue;
            }
            // The index moves on before the call because emitOperator may push onto the stack and
            // so invalidate the reference to its top. Nothing may use that reference after the
            // call.
            const OperatorRecord& child = top.op->children[top.next++];
            emitOperator(child, top.depth + 1, names, needed, open);
        }
    }

    // Writes the operator up to its children; with children, it is left
    // open on the stack for emitTree to finish.
    void emitOperator(const OperatorRecord& op, int depth, const std::vector<std::string>& names,
                      const std::set<int32_t>& needed, std::vector<OpenOperator>& open) {
        // Counts every operator, before any return, in the same order in which the names were
        // derived. Skipping one, or visiting in another order, would shift the names of all that
        // follow.
        int32_t id = ++nextId_;
        // There is no fallback as in nameSection: the type must be in the table, since its schema
        // names the parameters and extra fields.
        const OperatorType& type = *findOperatorType(op.typeId);
        bool named = needed.count(id) > 0;
        bool flatten = depth >= kFlattenDepth && !op.children.empty();
        // A bare operator has no children, so returning here leaves nothing open and cannot
        // conflict with flattening.
        if (isBare(op, type, named)) {
            out_ << type.name;
            return;
        }
        out_ << YAML::BeginMap << YAML::Key << "type" << YAML::Value << type.name;
        if (named) out_ << YAML::Key << "name" << YAML::Value << names[id - 1];
        for (size_t i = 0; i < op.extras.size(); ++i)
            if (op.extras[i] != 0) out_ << YAML::Key << type.extraFields[i] << YAML::Value << op.extras[i];
        const auto& defaults = typeFacts(type).defaults;
        for (size_t i = 0; i < op.params.size(); ++i) {
            // Parameters equal to the type's default are left out, since the compiler fills those
            // in; the comparison is by bits, so a value that differs only in the sign of zero is
            // still written.
            if (sameBits(op.params[i], defaults[i])) continue;
            out_ << YAML::Key << type.params[i].name << YAML::Value;
            emitParameter(type.params[i].kind, op.params[i], names);
        }
        if (type.special == SpecialRecord::Png)
            out_ << YAML::Key << "png" << YAML::Value << YAML::BeginMap << YAML::Key << "base64"
                 << YAML::Value << YAML::Literal << encodeBase64Lines(op.png.data(), op.png.size())
                 << YAML::EndMap;
        // The derived name also serves as the mesh's file name, even when the operator's own name
        // is not written.
        if (type.special == SpecialRecord::Mesh && op.mesh) emitMesh(*op.mesh, names[id - 1]);
        // A count without children cannot be deduced from a list, so it gets its own key; with
        // children, the list gives the count.
        if (op.children.empty() && op.emptyChildCount != 0)
            out_ << YAML::Key << "emptyChildCount" << YAML::Value << op.emptyChildCount;
        // The map is closed at once and the children follow as later entries of the same list. The
        // count tells the reader how many trees to take, nested ones first: A with 2, B with 1, C,
        // D means that C belongs to B, and that B and D belong to A.
        if (flatten) {
            out_ << YAML::Key << "childrenFollow" << YAML::Value << op.children.size() << YAML::EndMap;
            open.push_back({&op, depth, 0, true});
            return;
        }
        if (!op.children.empty()) {
            out_ << YAML::Key << "children" << YAML::Value << YAML::BeginSeq;
            open.push_back({&op, depth, 0, false});
            return;
        }
        out_ << YAML::EndMap;
    }

    // An empty list is left out entirely; otherwise each element becomes a short list of its N
    // floats.
    template <size_t N> void emitVectors(const char* key, const std::vector<std::array<float, N>>& list) {
        if (list.empty()) return;
        out_ << YAML::Key << key << YAML::Value << YAML::BeginSeq;
        for (const auto& v : list) {
            out_ << YAML::Flow << YAML::BeginSeq;
            for (float f : v)
                emitFloat(f);
            out_ << YAML::EndSeq;
        }
        out_ << YAML::EndSeq;
    }

    void emitMesh(const MeshRecord& m, const std::string& name) {
        if (!meshFolder_.empty()) {
            // A file is used only if objThatReadsBack returns a text for this mesh. If it gives
            // none, the mesh goes inline below, even though a folder was named.
            if (auto obj = objThatReadsBack(m, "mesh " + name + " of " + source_)) {
                // Normalized and with forward slashes, so the text is the same on every platform.
                const std::string path = (std::filesystem::path(meshFolder_) / (name + ".obj"))
                                             .lexically_normal()
                                             .generic_string();
                // Only collected here; nothing is written to disk. The caller gets the path and
                // contents through files().
                files_.emplace_back(path, std::move(*obj));
                out_ << YAML::Key << "mesh" << YAML::Value << path;
                return;
            }
        }
        out_ << YAML::Key << "mesh" << YAML::Value << YAML::BeginMap;
        emitVectors("positions", m.positions);
        emitVectors("normals", m.normals);
        emitVectors("tangents", m.tangents);
        emitVectors("binormals", m.binormals);
        if (!m.colours.empty()) {
            out_ << YAML::Key << "colors" << YAML::Value << YAML::BeginSeq;
            // Packs the first channel into the lowest byte, the order emitColor expects, so
            // channels 1, 2, 3, 4 print as "#01020304".
            for (const auto& c : m.colours)
                emitColor(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24);
            out_ << YAML::EndSeq;
        }
        emitVectors("uvs", m.uvs);
        if (!m.corners.empty()) {
            out_ << YAML::Key << "corners" << YAML::Value << YAML::BeginSeq;
            // A default corner supplies the values that may be omitted, so the text follows the
            // struct if its defaults change.
            const MeshCorner defaults;
            for (const auto& c : m.corners) {
                out_ << YAML::Flow << YAML::BeginMap;
                const std::pair<const char*, std::pair<int32_t, int32_t>> fields[] = {
                    {"position", {c.position, defaults.position}},
                    {"normal", {c.normal, defaults.normal}},
                    {"tangent", {c.tangent, defaults.tangent}},
                    {"binormal", {c.binormal, defaults.binormal}},
                    {"color", {c.colour, defaults.colour}}};
                for (const auto& [key, v] : fields)
                    if (v.first != v.second) out_ << YAML::Key << key << YAML::Value << v.first;
                if (!c.uvs.empty()) out_ << YAML::Key << "uvs" << YAML::Value << YAML::Flow << c.uvs;
                out_ << YAML::EndMap;
            }
            out_ << YAML::EndSeq;
        }
        if (!m.faces.empty()) {
            out_ << YAML::Key << "faces" << YAML::Value << YAML::BeginSeq;
            for (const auto& f : m.faces)
                out_ << YAML::Flow << f;
            out_ << YAML::EndSeq;
        }
        out_ << YAML::EndMap;
    }

    // --- sections, timeline, settings ---

    void emitSection(const SectionRecord& section, const std::vector<std::string>& names,
                     const std::set<int32_t>& needed) {
        // Item ids start again at 1 in each section, matching that section's name list.
        nextId_ = 0;
        if (!section.roots.empty()) {
            out_ << YAML::Key << "operators" << YAML::Value << YAML::BeginSeq;
            for (const auto& root : section.roots)
                emitTree(root, names, needed);
            out_ << YAML::EndSeq;
        } else if (section.emptyRootCount != 0) {
            out_ << YAML::Key << "emptyOperatorCount" << YAML::Value << section.emptyRootCount;
        }
        // Connections come after the operators and refer to them by the names marked earlier.
        if (section.connections.empty()) return;
        out_ << YAML::Key << "connections" << YAML::Value << YAML::BeginSeq;
        for (const auto& c : section.connections) {
            out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "source" << YAML::Value
                 << names[c.source - 1] << YAML::Key << "target" << YAML::Value << names[c.target - 1];
            // Appending is what a missing position means, so only an explicit place is written.
            if (c.position != voc::kAppendPosition)
                out_ << YAML::Key << "position" << YAML::Value << c.position;
            out_ << YAML::EndMap;
        }
        out_ << YAML::EndSeq;
    }

    void emitProgressTotal() {
        // The writer's own total is where reading ends: before the
        // trailing bytes. Only a different one needs writing.
        auto usual = static_cast<int64_t>(inflatedSize_ - scene_.trailing.size());
        // With 1000 inflated bytes of which 20 trail, the usual total is 980: a stored 980 is left
        // out and a stored 1000 is written. A scene without a total writes nothing.
        if (scene_.progressTotal && *scene_.progressTotal != usual)
            out_ << YAML::Key << "progressTotal" << YAML::Value << *scene_.progressTotal;
    }

    void emitTracks() {
        if (scene_.tracks.empty()) return;
        out_ << YAML::Key << "tracks" << YAML::Value << YAML::BeginSeq;
        for (const auto& track : scene_.tracks) {
            // A track without clips still gets its map with an empty list, so the number and order
            // of tracks are kept.
            out_ << YAML::BeginMap << YAML::Key << "clips" << YAML::Value << YAML::BeginSeq;
            for (const auto& clip : track) {
                out_ << YAML::Flow << YAML::BeginMap << YAML::Key << "target" << YAML::Value
                     << names_.main[clip.target - 1] << YAML::Key << "start" << YAML::Value;
                emitFloat(clip.start);
                out_ << YAML::Key << "end" << YAML::Value;
                emitFloat(clip.end);
                // Offset 0 and scale 1 are the values left out. Both are tested by bits, so an
                // offset of -0.0 is written.
                if (floatToBits(clip.offset) != 0) {
                    out_ << YAML::Key << "offset" << YAML::Value;
                    emitFloat(clip.offset);
                }
                if (floatToBits(clip.scale) != floatToBits(1.0f)) {
                    out_ << YAML::Key << "scale" << YAML::Value;
                    emitFloat(clip.scale);
                }
                out_ << YAML::EndMap;
            }
            out_ << YAML::EndSeq << YAML::EndMap;
        }
        out_ << YAML::EndSeq;
    }

    void emitSettings() {
        if (scene_.settings.empty()) return;
        out_ << YAML::Key << "settings" << YAML::Value << YAML::BeginMap;
        // Runs over all six names without a size check, so settings must be either empty or at
        // least six long.
        for (size_t k = 0; k < 6; ++k)
            out_ << YAML::Key << std::string(voc::kSettings[k]) << YAML::Value
                 << names_.main[scene_.settings[k] - 1];
        if (scene_.settings.size() > 6) {
            // Entries past the sixth have no setting name and stay plain numbers, in their stored
            // order.
            out_ << YAML::Key << "extraIds" << YAML::Value << YAML::Flow << YAML::BeginSeq;
            for (size_t k = 6; k < scene_.settings.size(); ++k)
                out_ << scene_.settings[k];
            out_ << YAML::EndSeq;
        }
        out_ << YAML::EndMap;
    }

    // A reference, not a copy: the callers below keep the parsed scene in a local variable until
    // run() has returned.
    const SceneFile& scene_;
    // Size of the whole uncompressed file, trailing bytes included; only emitProgressTotal uses
    // it.
    size_t inflatedSize_;
    std::string source_;
    std::string meshFolder_;
    std::vector<std::pair<std::string, std::string>> files_;
    DerivedNames names_;
    // Ids whose operators must have a written name, filled by run() before the first section is
    // emitted.
    std::set<int32_t> loadingNeeded_, mainNeeded_;
    // The id given to the last operator emitted in the current section; emitSection resets it.
    int32_t nextId_ = 0;
    YAML::Emitter out_;
};

} // namespace

// The loading section comes first and shares its counters with main: if loading holds two
// operators of a type, the first of that type in main gets number 3. Changing the order would
// rename operators.
DerivedNames deriveNames(const SceneFile& scene) {
    DerivedNames names;
    std::map<int32_t, int> counters;
    if (scene.loading) nameSection(*scene.loading, counters, names.loading);
    nameSection(scene.main, counters, names.main);
    return names;
}

std::string decompileScene(const SceneFile& scene, const std::string& sourceName) {
    // Through bytes and back: what is decompiled is what a file holds, with
    // every count and id checked by the reader.
    std::vector<uint8_t> bytes;
    // Only invalid_argument, thrown for a scene that cannot be serialized, becomes an
    // AuthoringError with the source name; it has no line or column, hence the zeros.
    try {
        bytes = serializeScene(scene);
    } catch (const std::invalid_argument& e) {
        throw AuthoringError(sourceName, 0, 0, e.what());
    }
    SceneFile parsed = parseScene(bytes);
    // The size is that of the fresh bytes, so the progress total is judged against what this scene
    // would occupy as a file. No mesh folder is passed, so meshes stay inline.
    return Decompiler(parsed, bytes.size(), sourceName).run();
}

std::string decompileDataBin(std::span<const uint8_t> compressed, const std::string& sourceName) {
    InflatedBytes bytes = inflateSceneBytes(compressed);
    SceneFile scene = parseScene(bytes.span());
    // Works on the file's own bytes and their true size, without the detour through
    // serializeScene.
    return Decompiler(scene, bytes.size(), sourceName).run();
}

DecompiledScene decompileDataBinWithMeshFiles(std::span<const uint8_t> compressed,
                                              const std::string& meshFolder, const std::string& sourceName) {
    std::vector<uint8_t> bytes = inflateScene(compressed);
    SceneFile scene = parseScene(bytes);
    // Needs a named object, unlike the calls above, because the mesh files are read from it after
    // run().
    Decompiler decompiler(scene, bytes.size(), sourceName, meshFolder);
    DecompiledScene out;
    // Must come before files(), which stays empty until run() has emitted the meshes.
    out.text = decompiler.run();
    out.files = decompiler.files();
    return out;
}

} // namespace lantern
