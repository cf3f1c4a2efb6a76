#include "authoring/PolygonTriangulation.h"

#include <algorithm>
#include <cmath>

namespace lantern {

namespace {

struct Point2 {
    double x, y;
};

double cross(Point2 a, Point2 b, Point2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

std::vector<std::array<int32_t, 3>> triangulatePolygon(const std::vector<std::array<float, 3>>& points) {
    std::vector<std::array<int32_t, 3>> out;
    const size_t n = points.size();
    if (n < 3) return out;

    // The plane: Newell's normal; drop its largest axis and keep the other
    // two in an order that makes the outline counter-clockwise.
    double normal[3] = {0, 0, 0};
    for (size_t k = 0; k < n; ++k) {
        const auto& p = points[k];
        const auto& q = points[(k + 1) % n];
        normal[0] += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
        normal[1] += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
        normal[2] += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
    }
    int drop = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(normal[a]) > std::fabs(normal[drop])) drop = a;
    int u = (drop + 1) % 3, v = (drop + 2) % 3;
    if (normal[drop] < 0) std::swap(u, v);
    std::vector<Point2> flat(n);
    double extent = 0;
    for (size_t k = 0; k < n; ++k) {
        flat[k] = {points[k][u], points[k][v]};
        extent = std::max({extent, std::fabs(flat[k].x), std::fabs(flat[k].y)});
    }
    // Areas below this count as zero: corners on a line, or repeated.
    const double flatArea = 1e-12 * std::max(extent * extent, 1e-30);
    auto same = [&](int32_t a, int32_t b) { return flat[a].x == flat[b].x && flat[a].y == flat[b].y; };

    std::vector<int32_t> ring(n);
    for (size_t k = 0; k < n; ++k)
        ring[k] = static_cast<int32_t>(k);

    // Whether a corner of the ring other than the ear's own (or one at the
    // same place) lies inside the ear or on its edges.
    auto blocked = [&](size_t earAt) {
        const size_t m = ring.size();
        const int32_t a = ring[(earAt + m - 1) % m], b = ring[earAt], c = ring[(earAt + 1) % m];
        for (int32_t p : ring) {
            if (p == a || p == b || p == c || same(p, a) || same(p, b) || same(p, c)) continue;
            if (cross(flat[a], flat[b], flat[p]) >= 0 && cross(flat[b], flat[c], flat[p]) >= 0 &&
                cross(flat[c], flat[a], flat[p]) >= 0)
                return true;
        }
        return false;
    };

    size_t cursor = 0;
    while (ring.size() > 3) {
        const size_t m = ring.size();
        size_t chosen = m, convex = m;
        bool emit = true;
        for (size_t step = 0; step < m; ++step) {
            const size_t i = (cursor + step) % m;
            const int32_t a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            const double turn = cross(flat[a], flat[b], flat[c]);
            if (std::fabs(turn) <= flatArea) { // repeated, collinear or a spike: no triangle
                chosen = i;
                emit = false;
                break;
            }
            if (turn > 0) {
                if (convex == m) convex = i;
                if (!blocked(i)) {
                    chosen = i;
                    break;
                }
            }
        }
        // No clean ear (a self-intersecting outline): clip a convex corner
        // anyway, or any corner, so that the loop always ends.
        if (chosen == m) chosen = convex != m ? convex : cursor % m;
        if (emit) out.push_back({ring[(chosen + m - 1) % m], ring[chosen], ring[(chosen + 1) % m]});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(chosen));
        cursor = chosen == 0 ? 0 : chosen - 1;
    }
    if (std::fabs(cross(flat[ring[0]], flat[ring[1]], flat[ring[2]])) > flatArea)
        out.push_back({ring[0], ring[1], ring[2]});
    return out;
}

} // namespace lantern
