/*
 * Reads, writes and evaluates keyframed curves and ties them to the parameters they drive. On
 * invalidate() a curve takes its time from its source, and evaluate() maps a time outside the keys
 * through one of two mappers, finds the segment and has segmentValue() compute it. Tangents are
 * derived from the keys and cached: setKeys() marks them stale, and they are worked out on reading
 * or at the next evaluation. The evaluation relies on keys in strictly increasing time. A
 * CurveBinding owns a group of curves and the one time source they share.
 */
#include "core/AnimationOperator.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/ByteReader.h"
#include "core/DemoContext.h"

namespace lantern {

namespace {

// Sums and products are formed in double from single inputs and rounded
// back to single where the curve stores or hands on a value.
inline float single(double v) {
    return static_cast<float>(v);
}

// The tangent weights of a key C between P and N.
float incomingTangent(const CurveKey& p, const CurveKey& c, const CurveKey& n) {
    double t = c.tension, cont = c.continuity, b = c.bias;
    float dP = single(double(c.time) - p.time);
    float dN = single(double(n.time) - c.time);
    // The key's share of the interval before it, pulled toward 0.5 as continuity nears 1 or -1.
    // With keys at times 0, 1, 4 and values 0, 2, 5 and all settings zero, share is 0.25 and the
    // tangent is (2 + 3) * 0.25 = 1.25.
    float share = single(double(dP) / (double(dP) + dN));
    float win = single(0.5 + (double(share) - 0.5) * (1.0 - std::fabs(cont)));
    // Bias factors in both terms; continuity only through the window.
    return single((1.0 - t) *
                  ((1.0 + b) * (1.0 - b) * (double(c.value) - p.value) +
                   (1.0 - b) * (1.0 + b) * (double(n.value) - c.value)) *
                  win);
}

float outgoingTangent(const CurveKey& p, const CurveKey& c, const CurveKey& n) {
    double t = c.tension, cont = c.continuity, b = c.bias;
    float dP = single(double(c.time) - p.time);
    float dN = single(double(n.time) - c.time);
    // The mirror of the incoming side, with the share of the interval after the key: the same keys
    // give 0.75 and a tangent of 3.75. Here continuity also weighs the two differences against
    // each other, which is what lets the two sides of a key differ even when the keys are evenly
    // spaced.
    float share = single(double(dN) / (double(dP) + dN));
    float wout = single(0.5 + (double(share) - 0.5) * (1.0 - std::fabs(cont)));
    return single((1.0 - t) *
                  ((1.0 + b) * (1.0 + cont) * (double(c.value) - p.value) +
                   (1.0 - b) * (1.0 - cont) * (double(n.value) - c.value)) *
                  wout);
}

struct Range {
    float first, last, span, valueSpan;
};

Range rangeOf(const std::vector<CurveKey>& keys) {
    // Needs at least one key. The mappers return before this with fewer than two, because span is
    // then 0 and they divide by it.
    float first = keys.front().time, last = keys.back().time;
    return {first, last, single(double(last) - first),
            single(double(keys.back().value) - keys.front().value)};
}

// Whole repetitions of the key range that lie between the range and x,
// truncated toward zero. Kept in double: far-away times must not overflow.
double repetitions(float distance, float span) {
    return std::trunc(double(distance) / double(span));
}
bool isOdd(double k) {
    // Tested with fmod because k can be far larger than an integer type holds.
    return std::fmod(k, 2.0) != 0.0;
}

} // namespace

// --- outside mappers ---

void ConstantCurveMapper_::map(float x, const std::vector<CurveKey>&, float& mapped, float& offset) const {
    offset = 0;
    // The time stays outside the range, and evaluate() then answers with the first or last key's
    // value.
    mapped = x;
}

void CycleCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const {
    offset = 0;
    mapped = x;
    // With keys from 0 to 4, x = 5 maps to 1 and x = -1 maps to 3. A time exactly on an end key is
    // left as it is.
    if (keys.size() < 2) return;
    Range r = rangeOf(keys);
    if (r.first > x)
        mapped = single(double(r.last) - std::fmod(single(double(r.first) - x), r.span));
    else if (x > r.last)
        mapped = single(double(r.first) + std::fmod(single(double(x) - r.last), r.span));
}

void CycleWithOffsetCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped,
                                      float& offset) const {
    offset = 0;
    mapped = x;
    if (keys.size() < 2) return;
    Range r = rangeOf(keys);
    // Sets mapped and clears offset, so only the offset remains to be worked out.
    CycleCurveMapper_().map(x, keys, mapped, offset);
    if (r.first > x) {
        double k = repetitions(single(double(r.first) - x), r.span);
        offset = single((-1.0 - k) * r.valueSpan);
    } else if (x > r.last) {
        double k = repetitions(single(double(x) - r.last), r.span);
        // The first repetition past the end is already one full rise up, hence k + 1. For keys
        // from 0 to 4 rising by 10, x = 5 gives k = 0 and offset 10, and x = 8 gives k = 1 and
        // offset 20 at mapped time 0, so the value carries on without a jump.
        offset = single((k + 1.0) * r.valueSpan);
    }
}

void OscillateCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped,
                                float& offset) const {
    offset = 0;
    mapped = x;
    if (keys.size() < 2) return;
    Range r = rangeOf(keys);
    // The repetition next to the range runs backward and the following one forward, in turn. With
    // keys from 0 to 4, x = 5 has k = 0 and maps to 3, while x = 9 has k = 1 and maps to 1.
    if (r.first > x) {
        float d = single(double(r.first) - x);
        double k = repetitions(d, r.span);
        float m = std::fmod(d, r.span);
        mapped = isOdd(k) ? single(double(r.last) - m) : single(double(r.first) + m);
    } else if (x > r.last) {
        float d = single(double(x) - r.last);
        double k = repetitions(d, r.span);
        float m = std::fmod(d, r.span);
        mapped = isOdd(k) ? single(double(r.first) + m) : single(double(r.last) - m);
    }
}

std::unique_ptr<IOutsideCurveMapper_> makeOutsideMapper(int32_t mode) {
    switch (mode) {
    case 1:
        return std::make_unique<CycleCurveMapper_>();
    case 2:
        return std::make_unique<CycleWithOffsetCurveMapper_>();
    case 3:
        return std::make_unique<OscillateCurveMapper_>();
    // Mode 0 and any number that setKeys() is given outside 1..3.
    default:
        return std::make_unique<ConstantCurveMapper_>();
    }
}

// --- AnimationOperator ---

AnimationOperator::AnimationOperator()
    : beforeMapper_(std::make_unique<ConstantCurveMapper_>()),
      afterMapper_(std::make_unique<ConstantCurveMapper_>()) {}

void AnimationOperator::invalidate() {
    float t = demoContext().getTime();
    if (inputs.size() == 1)
        if (auto* source = inputAs<FloatOperator>(0)) t = source->getValue();
    // A NaN is unequal to itself, so a curve that yields one propagates on every call.
    float v = evaluate(t);
    if (v == value) return; // unchanged: dependents need not hear of it
    value = v;
    Operator::invalidate();
}

void AnimationOperator::readParameters(ByteReader& reader) {
    CurveRecord record = readCurveRecord(reader);
    setKeys(std::move(record.keys), record.beforeMode, record.afterMode);
    // The load evaluates every curve it reads once it sets the time to 0:
    // the tangents are worked out now, while a large file is still
    // inflating behind the reader, rather than all at once at the end.
    computeTangents();
    // Must come after setKeys(), which clears the flag; otherwise the first evaluation would do
    // the work again.
    tangentsReady_ = true;
}

CurveRecord readCurveRecord(ByteReader& reader) {
    CurveRecord curve;
    // Kept so that an error in either mode is reported at the start of the record, not behind both
    // fields.
    size_t start = reader.offset();
    curve.beforeMode = reader.readInt32("curve before mode");
    curve.afterMode = reader.readInt32("curve after mode");
    if (curve.beforeMode < 0 || curve.beforeMode > 3 || curve.afterMode < 0 || curve.afterMode > 3)
        reader.failAt(start, ErrorCode::BadCurve,
                      "expected curve outside modes 0..3, found " + std::to_string(curve.beforeMode) +
                          " and " + std::to_string(curve.afterMode));
    size_t countAt = reader.offset();
    int32_t n = reader.readCount("curve key count", AnimationOperator::kKeyBytes);
    if (n < 1)
        reader.failAt(countAt, ErrorCode::BadCurve, "expected a curve with at least one key, found none");
    // The count was checked against the data left: decode the keys from
    // one block instead of checking every field.
    size_t keysAt = reader.offset();
    auto block = reader.readBytes(static_cast<size_t>(n) * AnimationOperator::kKeyBytes, "curve keys");
    curve.keys.resize(static_cast<size_t>(n));
    const uint8_t* p = block.data();
    for (int32_t i = 0; i < n; ++i, p += AnimationOperator::kKeyBytes) {
        CurveKey& k = curve.keys[i];
        // The fields are copied one by one because a stored key is 22 packed bytes, while CurveKey
        // also holds the computed tangents.
        std::memcpy(&k.time, p, 4); // little-endian host, as the build requires
        std::memcpy(&k.value, p + 4, 4);
        std::memcpy(&k.tension, p + 8, 4);
        std::memcpy(&k.continuity, p + 12, 4);
        std::memcpy(&k.bias, p + 16, 4);
        k.inKind = p[20];
        k.outKind = p[21];
        // Equal times are refused as well, since segmentValue() divides by the difference between
        // neighbours. The NaN test is needed for key 0, which has no predecessor to compare with.
        if (std::isnan(k.time) || (i > 0 && !(k.time > curve.keys[i - 1].time)))
            reader.failAt(keysAt + size_t(i) * AnimationOperator::kKeyBytes, ErrorCode::BadCurve,
                          "expected key " + std::to_string(i) + " later than the key before it");
    }
    return curve;
}

void writeCurveRecord(std::vector<uint8_t>& out, const CurveRecord& curve) {
    // Writes the low byte first whatever the host's order. Tangents are left out, as they follow
    // from the keys, so a curve of two keys takes 12 + 2 * 22 = 56 bytes. Nothing is checked here:
    // a curve without keys is written with count 0, which readCurveRecord() refuses.
    auto putWord = [&](uint32_t u) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    };
    auto putFloat = [&](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        putWord(u);
    };
    putWord(static_cast<uint32_t>(curve.beforeMode));
    putWord(static_cast<uint32_t>(curve.afterMode));
    putWord(static_cast<uint32_t>(curve.keys.size()));
    for (const CurveKey& k : curve.keys) {
        for (float f : {k.time, k.value, k.tension, k.continuity, k.bias})
            putFloat(f);
        out.push_back(k.inKind);
        out.push_back(k.outKind);
    }
}

void AnimationOperator::setKeys(std::vector<CurveKey> keys, int32_t beforeMode, int32_t afterMode) {
    beforeMode_ = beforeMode;
    afterMode_ = afterMode;
    beforeMapper_ = makeOutsideMapper(beforeMode);
    afterMapper_ = makeOutsideMapper(afterMode);
    keys_ = std::move(keys);
    // The tangents in the new keys are not trusted but worked out again. The operator's value
    // stays as it was until the next invalidate().
    tangentsReady_ = false;
}

void AnimationOperator::computeTangents() {
    const size_t n = keys_.size();
    if (n <= 1) return;
    auto& k = keys_;
    if (n == 2) {
        // Without a third key both tangents are the plain difference; at tension 0 the Hermite
        // segment is then a straight line.
        double dv = double(k[1].value) - k[0].value;
        k[0].outTangent = single((1.0 - k[0].tension) * dv);
        k[1].inTangent = single((1.0 - k[1].tension) * dv);
        return;
    }
    // An end key has a neighbour on one side only, so its tangent is extrapolated from the segment
    // and the tangent at its other end. Values 0, 2, 5 at times 0, 1, 4 give 1.5 * 2 - 0.5 * 1.25
    // = 2.375. The incoming tangent of key 1 is computed here because the loop has not stored it
    // yet.
    k[0].outTangent =
        single((1.5 * (double(k[1].value) - k[0].value) - 0.5 * incomingTangent(k[0], k[1], k[2])) *
               (1.0 - k[0].tension));
    for (size_t i = 1; i + 1 < n; ++i) {
        k[i].inTangent = incomingTangent(k[i - 1], k[i], k[i + 1]);
        k[i].outTangent = outgoingTangent(k[i - 1], k[i], k[i + 1]);
    }
    // Uses the outgoing tangent the loop stored for the key before, so it has to come after it.
    k[n - 1].inTangent =
        single((1.5 * (double(k[n - 1].value) - k[n - 2].value) - 0.5 * k[n - 2].outTangent) *
               (1.0 - k[n - 1].tension));
}

// Value of segment i (keys i and i+1) at x. addOffset is false for the one
// case that yields a bare 0: both sides of an unknown, equal kind.
double AnimationOperator::segmentValue(size_t i, float x, bool& addOffset) const {
    addOffset = true;
    // Copies, because a flat side sets its tangent to 0 below and the cached keys must keep
    // theirs.
    CurveKey k0 = keys_[i], k1 = keys_[i + 1];
    int a = k0.outKind, b = k1.inKind;
    if (a == 3) a = 1, k0.outTangent = 0; // flat on this side
    if (b == 3) b = 1, k1.inTangent = 0;

    // Position within the segment, from 0 at the first key to 1 at the second. Tangents are scaled
    // to this, not to units of time.
    double sd = (double(x) - k0.time) / (double(k1.time) - k0.time);
    auto linear = [&] { return double(k0.value) + sd * (double(k1.value) - k0.value); };
    auto hermite = [&] {
        float s = single(sd);
        float s2 = single(double(s) * s);
        float s3 = single(double(s2) * s);
        return double(single((2.0 * s3 - 3.0 * s2 + 1.0) * k0.value +
                             (double(s3) - 2.0 * s2 + s) * k0.outTangent + (3.0 * s2 - 2.0 * s3) * k1.value +
                             (double(s3) - s2) * k1.inTangent));
    };
    auto kindValue = [&](int kind) { return kind == 0 ? linear() : kind == 1 ? hermite() : 0.0; };

    // Tested before the kinds are compared, so a hold on both sides gives the key's value and not
    // the bare 0.
    if (a == 2) return k0.value;
    if (a == b) {
        if (a <= 1) return kindValue(a);
        addOffset = false;
        return 0.0;
    }
    // Two different kinds are cross-faded, from the outgoing one at the first key to the incoming
    // one at the second: a quarter of the way along, 1 and 3 give 1.5.
    double av = kindValue(a), bv = kindValue(b);
    return sd * (bv - av) + av;
}

float AnimationOperator::evaluate(float x) {
    if (keys_.empty()) return 0.0f;
    if (!tangentsReady_) {
        computeTangents();
        tangentsReady_ = true;
    }
    const CurveKey& first = keys_.front();
    const CurveKey& last = keys_.back();
    float mapped = x, offset = 0;
    if (first.time >= x)
        beforeMapper_->map(x, keys_, mapped, offset);
    else if (x >= last.time)
        afterMapper_->map(x, keys_, mapped, offset);

    // Checked on the mapped time, not on x: a constant mapper leaves it outside, and a cycle can
    // land exactly on an end key. A curve with a single key is also answered here, since it has no
    // segment to look up.
    if (first.time >= mapped) return single(double(first.value) + offset);
    if (mapped >= last.time) return single(double(last.value) + offset);
    size_t i = 0;
    // A time equal to a key's belongs to the segment that starts there: with keys at 0, 1, 4,
    // mapped = 1 gives i = 1. The bound on i keeps i + 1 a valid key.
    while (i + 2 < keys_.size() && !(mapped < keys_[i + 1].time))
        ++i;
    bool addOffset;
    double v = segmentValue(i, mapped, addOffset);
    return single(addOffset ? v + offset : v);
}

// --- animated parameter records ---

CurveBinding::CurveBinding() : timeSource_(std::make_unique<FloatOperator>(0.0f)) {
    demoContext().localTimeReceivers.append(timeSource_.get());
}

CurveBinding::~CurveBinding() {
    // The context's list holds a plain pointer to a source this object owns, so it must be taken
    // out before the source is destroyed.
    demoContext().localTimeReceivers.removeFirst(timeSource_.get());
}

AnimationOperator& CurveBinding::addCurve(Operator& target) {
    // Each curve is allocated on its own, so the pointers given to the targets stay good when the
    // vector grows.
    curves_.push_back(std::make_unique<AnimationOperator>());
    AnimationOperator& curve = *curves_.back();
    target.addInput(&curve);
    // Being the curve's one input is what makes invalidate() take the time from this source
    // instead of the context.
    curve.addInput(timeSource_.get());
    return curve;
}

std::unique_ptr<CurveBinding> readAnimatedRecord(ByteReader& reader, std::span<Operator* const> targets) {
    auto binding = std::make_unique<CurveBinding>();
    // The records lie one after another and each read moves the cursor, so targets must be in the
    // order in which their curves were stored.
    for (Operator* target : targets)
        binding->addCurve(*target).readParameters(reader);
    return binding;
}

} // namespace lantern
