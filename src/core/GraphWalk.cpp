/*
 * Walks the operator graph in three ways: down through parameters, along dependents in search of a
 * cycle, and through dirty inputs so that the deepest update first. The first walk recurses, while
 * the other two keep their path in a vector, so a long chain costs them heap memory rather than
 * stack.
 */
#include "core/GraphWalk.h"

#include <unordered_map>

#include "core/FloatAdapters.h"

namespace lantern {

namespace {
// Where an invalidation of op travels next: its dependents, and for a float
// adapter its components, which carry the adapter's dependents.
std::vector<Operator*> invalidationTargets(Operator* op) {
    std::vector<Operator*> out(op->dependents.begin(), op->dependents.end());
    if (auto* adapter = dynamic_cast<FloatAdapter*>(op))
        for (int k = 0; k < adapter->componentCount(); ++k)
            out.push_back(adapter->component(k));
    return out;
}
} // namespace

void forEachOwnedOperator(Operator* op, const std::function<void(Operator*)>& visit) {
    if (!op) return;
    visit(op);
    for (int i = 0; i < op->parameterCount(); ++i)
        forEachOwnedOperator(op->parameter(i), visit);
}

std::vector<Operator*> findDependentCycle(std::span<Operator* const> starts) {
    enum Mark : uint8_t { Unseen, OnPath, Done };
    std::unordered_map<Operator*, Mark> marks;
    struct Frame {
        Operator* op;
        std::vector<Operator*> next;
        size_t at = 0;
    };
    std::vector<Frame> path;
    for (Operator* start : starts) {
        // Looking up a new operator adds it with the zero value, which is Unseen.
        if (!start || marks[start] != Unseen) continue;
        marks[start] = OnPath;
        path.push_back({start, invalidationTargets(start)});
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.at >= top.next.size()) {
                marks[top.op] = Done;
                path.pop_back();
                continue;
            }
            Operator* d = top.next[top.at++];
            if (!d) continue;
            // Only OnPath closes a cycle. A Done operator was explored to its end without finding
            // one, so two routes that meet in the same operator are not taken for a loop.
            Mark& m = marks[d];
            if (m == OnPath) {
                std::vector<Operator*> cycle;
                size_t i = 0;
                // An operator marked OnPath is in path, so the search ends. With A, B, C on the
                // path and a step from C back to B, the result is B, C.
                while (path[i].op != d)
                    ++i;
                for (; i < path.size(); ++i)
                    cycle.push_back(path[i].op);
                return cycle;
            }
            if (m == Unseen) {
                m = OnPath;
                // The push can move the frames and leave top dangling, so top must not be used
                // after it.
                path.push_back({d, invalidationTargets(d)});
            }
        }
    }
    return {};
}

void updateDirtyInputsDeepestFirst(Operator& op, bool (*descend)(const Operator&)) {
    struct Frame {
        Operator* op;
        int32_t next = 0;
    };
    std::vector<Frame> path{{&op}};
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next >= top.op->inputs.size()) {
            // Saved before the pop, which destroys the frame that top refers to.
            Operator* done = top.op;
            path.pop_back();
            // The root is left to its caller; every other node on the path
            // had its dirty inputs brought up to date just now.
            if (!path.empty() && done->isDirty()) done->update();
            continue;
        }
        Operator* in = top.op->inputs[top.next++];
        if (!in || !in->isDirty() || !descend(*in)) continue;
        path.push_back({in});
    }
}

} // namespace lantern
