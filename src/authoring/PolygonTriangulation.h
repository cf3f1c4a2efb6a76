#pragma once
// Polygons of more than four corners as triangles, for importers whose
// source allows n-gons. Ear clipping in the polygon's own plane, so concave
// outlines come out right, and outlines with a hole joined by a bridge
// edge (the bridge's two corners appear twice) as well.

#include <array>
#include <cstdint>
#include <vector>

namespace lantern {

// Triangles as index triples into points, wound as the polygon is. Corners
// that repeat their neighbour, and corners on a straight line between
// their neighbours, make no triangle of zero area. A self-intersecting
// outline still gives at most n - 2 triangles covering it as well as
// clipping can.
std::vector<std::array<int32_t, 3>> triangulatePolygon(const std::vector<std::array<float, 3>>& points);

} // namespace lantern
