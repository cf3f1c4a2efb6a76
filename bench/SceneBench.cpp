// 3D scene benchmarks at 1280x720 on the offscreen context (Mesa llvmpipe):
//
// - SceneFrame/0: 200 MeshToScene nodes, each its own Cube of 8 x 8 x 8
//   grid points (294 quads; 235,200 vertices in all), two point lights,
//   linear fog, one material: one frame of `lantern render` drawn by the
//   player's frame function, finished with glFinish (no read-back).
// - SceneFrame/1: the same with a shadow-casting spot light (1024 x 1024
//   map): the difference is the cost of the shadow pass.
// - SceneFrameReadBack/0: the same as SceneFrame/0 plus the read-back of
//   the frame, which is what `lantern render` does per frame.
// - RawGlFloor/0: the same content with raw GL calls only, in the same run
//   and context (one buffer drawn 200 times under pushed matrices, two
//   lights, fog): the floor lantern is measured against.
// - RawGlFloor/1: the floor with the GL state the scene's frame sets too
//   (local viewer, normalised normals, a second clear).
// - RawGlFloorScenePicture/0: the floor drawing the picture of
//   SceneFrame/0 itself: the Cube's own vertices, the scene's camera,
//   matrices, material, lights and fog, nothing turning from frame to
//   frame (/0 and /1 above turn the grid, a picture of its own), with the
//   state of RawGlFloor/1. Its last frame is read back and compared with
//   the scene's: the counter "differing pixels" is 0 when the two are the
//   same picture.
// - RawGlFloorScenePicture/1: the same from a buffer per cube, as 200
//   meshes of their own are drawn: 16 MB of vertices read per frame
//   instead of one 80 KB buffer that stays in the cache.
//
// Counters: frames per second, and vertex buffer uploads per
// frame (0 once the meshes are up: nothing changes).
//
// Our own share of a frame (traversal, state, uploads) is measured outside
// with perf over this program, e.g.
//   perf record -F 2000 -o scene.data -- bench_scenebench --benchmark_filter=SceneFrame/0
//   perf report -i scene.data --sort comm,dso
// counting the samples of this executable's code on the main thread.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Mesh/MeshVertex.h"
#include "Operators/Scene/SceneFamilyState.h"
#include "Operators/Scene/SceneMath.h"
#include "app/Frame.h"
#include "app/OfflineRenderer.h"
#include "glsl/GlEntryPoints.h"

namespace {

using namespace lantern;
namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCubes = 200, kGrid = 8;

// The scene text: camera and frustum as the raw floor's (half-extents 0.7
// x 0.4 at near 1: the full-angle tangent 0.8 gives 38.66 degrees, aspect
// 1.75), fog from 5 to 40, lights at (5, 5, 5) and (-5, 3, 2), the cubes on
// a 15 x 15 grid 1.6 apart, each turned by its own angle.
// Cube i's translation x, y and its two Euler angles, as the scene text
// writes them (six significant digits) and the reader reads them back.
struct Placement {
    std::string x, y, angle;
};
Placement placement(int i) {
    const int side = int(std::ceil(std::sqrt(double(kCubes))));
    const double x = (i % side - side / 2) * 1.6, yy = (i / side - side / 2) * 1.6;
    const double angle = (i * 7) * 3.1416 / 180;
    auto text = [](double v) {
        std::ostringstream o;
        o << v;
        return o.str();
    };
    return {text(x), text(yy), text(angle)};
}

std::string sceneText(bool shadow) {
    std::ostringstream y;
    y << "operators:\n"
         "  - {type: RenderTarget, name: screen, offscreen: 0, clearFlags: 3, clearColor: \"#1a1a33ff\"}\n"
         "  - type: SceneToRender\n"
         "    name: draw\n"
         "    children:\n"
         "      - type: Camera\n"
         "        eye: [0, 0, 18]\n"
         "        target: [0, 0, 0]\n"
         "        fieldOfView: 38.66\n"
         "        zoom: [1, 1]\n"
         "        aspectRatio: 1.75\n"
         "        clearFlags: 3\n"
         "        clearColor: \"#1a1a33ff\"\n"
         "        near: 1\n"
         "        far: 100\n"
         "        children: [{type: Fog, name: fog, mode: 0x2601, color: \"#1a1a33ff\", start: 5, end: 40}]\n"
         "  - {type: SceneTransform, name: lampA, translation: [5, 5, 5], scale: [1, 1, 1]}\n"
         "  - {type: PointLight, name: lightA, diffuse: \"#ffffffff\", intensity: [1, 1, 1], attenuation: "
         "[1, 0, "
         "0], enabled: 1}\n"
         "  - {type: SceneTransform, name: lampB, translation: [-10, -2, -3], scale: [1, 1, 1]}\n"
         "  - {type: PointLight, name: lightB, diffuse: \"#8080ffff\", intensity: [1, 1, 1], attenuation: "
         "[1, 0, "
         "0], enabled: 1}\n"
         "  - {type: SceneTransform, name: back, translation: [5, -3, -2], scale: [1, 1, 1]}\n";
    if (shadow)
        y << "  - {type: SceneTransform, name: spotPlace, translation: [0, 0, 12], rotation: [3.1416, 0, 0], "
             "scale: [1, 1, 1]}\n"
             "  - {type: SceneSpotLight, name: spot, diffuse: \"#ffffffff\", intensity: [1, 1, 1], "
             "attenuation: "
             "[1, 0, 0], spotCutoff: 40, enabled: 1, castsShadow: 1, shadowMapSize: 1024, "
             "polygonOffsetFactor: "
             "1, polygonOffsetUnits: 1}\n"
             "  - {type: SceneTransform, name: spotTurn, rotation: [-3.1416, 0, 0], scale: [1, 1, 1]}\n"
             "  - {type: SceneTransform, name: spotBack, translation: [0, 0, -12], scale: [1, 1, 1]}\n";
    y << "  - type: Material\n"
         "    name: material\n"
         "    ambient: \"#303030ff\"\n"
         "    diffuse: \"#c8b496ff\"\n"
         "    children:\n"
         "      - type: SceneAdd\n"
         "        children:\n";
    for (int i = 0; i < kCubes; ++i) {
        const Placement at = placement(i);
        y << "          - type: SceneTransform\n"
             "            translation: ["
          << at.x << ", " << at.y
          << ", 0]\n"
             "            rotation: ["
          << at.angle << ", " << at.angle
          << ", 0]\n"
             "            scale: [1, 1, 1]\n"
             "            children:\n"
             "              - type: MeshToScene\n"
             "                children: [{type: Cube, gridPoints: ["
          << kGrid << ", " << kGrid << ", " << kGrid << "], size: [1, 1, 1]}]\n";
    }
    y << "connections:\n"
         "  - {source: lampA, target: fog}\n"
         "  - {source: lightA, target: lampA}\n"
         "  - {source: lampB, target: lightA}\n"
         "  - {source: lightB, target: lampB}\n"
         "  - {source: back, target: lightB}\n";
    if (shadow)
        y << "  - {source: spotPlace, target: back}\n"
             "  - {source: spot, target: spotPlace}\n"
             "  - {source: spotTurn, target: spot}\n"
             "  - {source: spotBack, target: spotTurn}\n"
             "  - {source: material, target: spotBack}\n";
    else
        y << "  - {source: material, target: back}\n";
    y << "tracks:\n"
         "  - clips: [{target: screen, start: 0, end: 1000}]\n"
         "  - clips: [{target: draw, start: 0, end: 1000}]\n";
    return y.str();
}

// One loaded scene at a time (a second window would take the context),
// kept while the benchmarks of its configuration run.
std::unique_ptr<OfflineRenderer> open;
bool openShadow = false;

OfflineRenderer& renderer(bool shadow) {
    if (open && openShadow == shadow) return *open;
    open.reset(); // closed in its own context before the next one is made
    const fs::path file =
        fs::temp_directory_path() / (shadow ? "lantern-bench-shadow.yaml" : "lantern-bench.yaml");
    std::ofstream(file) << sceneText(shadow);
    open = std::make_unique<OfflineRenderer>();
    RenderOptions options;
    options.file = file.string();
    options.noMusic = true;
    options.width = kWidth;
    options.height = kHeight;
    std::string error;
    if (!open->open(options, error)) {
        std::fprintf(stderr, "scene bench: %s\n", error.c_str());
        std::exit(1);
    }
    openShadow = shadow;
    return *open;
}

void setFrameCounters(benchmark::State& state, int64_t uploadsBefore) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["uploads/frame"] =
        double(sceneFamilyState().bufferUploads - uploadsBefore) / double(state.iterations());
}

void SceneFrame(benchmark::State& state) {
    OfflineRenderer& r = renderer(state.range(0) != 0);
    r.renderFrame(0.5f); // meshes built and uploaded, shadow target made
    const int64_t uploads = sceneFamilyState().bufferUploads;
    float t = 1;
    for (auto _ : state) {
        drawFrame(t);
        glFinish();
        t += 1.0f / 60;
    }
    setFrameCounters(state, uploads);
}
BENCHMARK(SceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void SceneFrameReadBack(benchmark::State& state) {
    OfflineRenderer& r = renderer(false);
    r.renderFrame(0.5f);
    const int64_t uploads = sceneFamilyState().bufferUploads;
    float t = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.renderFrame(t).data());
        t += 1.0f / 60;
    }
    setFrameCounters(state, uploads);
}
BENCHMARK(SceneFrameReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The raw floor: the same vertices drawn the plainest way GL allows, in the
// context the scene renderer made (its window, viewport and state).
void RawGlFloor(benchmark::State& state) {
    renderer(false);
    const int s = kGrid - 1;
    std::vector<MeshVertex> v;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < s; ++i)
            for (int j = 0; j < s; ++j) {
                const float a0 = -0.5f + float(i) / s, a1 = -0.5f + float(i + 1) / s;
                const float b0 = -0.5f + float(j) / s, b1 = -0.5f + float(j + 1) / s;
                const float q[4][2] = {{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
                for (auto& c : q) {
                    MeshVertex x;
                    const int axis = f / 2;
                    const float sg = (f % 2) ? 0.5f : -0.5f;
                    x.position = axis == 0   ? Vector3{sg, c[0], c[1]}
                                 : axis == 1 ? Vector3{c[0], sg, c[1]}
                                             : Vector3{c[0], c[1], sg};
                    x.normal = axis == 0   ? Vector3{sg * 2, 0, 0}
                               : axis == 1 ? Vector3{0, sg * 2, 0}
                                           : Vector3{0, 0, sg * 2};
                    x.colour = {200, 180, 150, 255};
                    v.push_back(x);
                }
            }
    GLuint vbo = 0;
    gl::glGenBuffers(1, &vbo);
    gl::glBindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 5);
    glFogf(GL_FOG_END, 40);
    glEnable(GL_CULL_FACE);
    // Arg 1: with the state the scene's frame has as well (a local viewer
    // for the lights, normalised normals, the destination cleared before
    // the camera clears), so that the difference left is lantern's own.
    const bool sceneState = state.range(0) != 0;
    if (sceneState) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glEnable(GL_NORMALIZE);
    }
    int frame = 0;
    const int side = int(std::ceil(std::sqrt(double(kCubes))));
    for (auto _ : state) {
        glClearColor(0.1f, 0.1f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (sceneState) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.7, 0.7, -0.4, 0.4, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -18);
        glRotatef(float(frame), 0, 1, 0);
        const float lp[4] = {5, 5, 5, 1}, lp2[4] = {-5, 3, 2, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, lp);
        glLightfv(GL_LIGHT1, GL_POSITION, lp2);
        gl::glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 68, reinterpret_cast<void*>(0));
        glNormalPointer(GL_FLOAT, 68, reinterpret_cast<void*>(36));
        glColorPointer(4, GL_UNSIGNED_BYTE, 68, reinterpret_cast<void*>(48));
        for (int i = 0; i < kCubes; ++i) {
            glPushMatrix();
            glTranslatef((i % side - side / 2) * 1.6f, (i / side - side / 2) * 1.6f, 0);
            glRotatef(float(i * 7 + frame), 1, 1, 0);
            glDrawArrays(GL_QUADS, 0, GLsizei(v.size()));
            glPopMatrix();
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        ++frame;
    }
    glPopAttrib();
    gl::glDeleteBuffers(1, &vbo);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RawGlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The floor drawing SceneFrame/0's picture with raw GL calls: the same
// vertices (the Cube's own), the camera's frustum and view, each cube's
// matrix made as the scene transform makes it, the material, lights and
// fog of the scene text.
void RawGlFloorScenePicture(benchmark::State& state) {
    OfflineRenderer& r = renderer(false);
    Cube cube;
    cube.gridPoints.setComponents({kGrid, kGrid, kGrid});
    cube.size.setComponents({1, 1, 1});
    cube.update();
    const VertexArray& v = cube.getMesh().vertices;
    // Arg 1: a buffer per cube.
    std::vector<GLuint> vbos(state.range(0) != 0 ? kCubes : 1);
    gl::glGenBuffers(GLsizei(vbos.size()), vbos.data());
    for (GLuint vbo : vbos) {
        gl::glBindBuffer(GL_ARRAY_BUFFER, vbo);
        gl::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size()) * GLsizeiptr(sizeof(MeshVertex)), v.data(),
                         GL_STATIC_DRAW);
    }
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);

    std::vector<Matrix4> cubes;
    for (int i = 0; i < kCubes; ++i) {
        const Placement at = placement(i);
        const float angle = std::stof(at.angle);
        Matrix4 place, s;
        place.m[12] = std::stof(at.x), place.m[13] = std::stof(at.y), place.m[14] = 0;
        setDiagonal(s, {1, 1, 1});
        const Matrix4 pivot, back; // the pivot is 0
        Matrix4 m = multiply(place, pivot);
        m = multiply(m, rotationFromEuler({angle, angle, 0}));
        m = multiply(m, s);
        cubes.push_back(multiply(m, back));
    }
    const FrustumBounds f = cameraFrustum(38.66f, 1.75f, {1, 1}, {0, 0}, 1, 100);
    const Matrix4d view = lookAtMatrix({0, 0, 18}, {0, 0, 0}, cameraUp({0, 0, 18}, {0, 0, 0}, 0));
    auto unit = [](int c) { return float(c) / 255.0f; };
    const float background[4] = {unit(0x1a), unit(0x1a), unit(0x33), unit(0xff)};
    const float ambient[4] = {unit(0x30), unit(0x30), unit(0x30), 1};
    const float diffuse[4] = {unit(0xc8), unit(0xb4), unit(0x96), 1};
    const float none[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1}, blue[4] = {unit(0x80), unit(0x80), 1, 1};
    const float origin[4] = {0, 0, 0, 1};

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_NORMALIZE);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, background);
    glFogf(GL_FOG_DENSITY, 0);
    glFogf(GL_FOG_START, 5);
    glFogf(GL_FOG_END, 40);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT, GL_EMISSION, none);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        glLightfv(light, GL_AMBIENT, none);
        glLightfv(light, GL_DIFFUSE, light == GL_LIGHT0 ? white : blue);
        glLightfv(light, GL_SPECULAR, none);
        glEnable(light);
    }
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    auto frame = [&] {
        glClearColor(background[0], background[1], background[2], background[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMultMatrixd(view.data());
        glPushMatrix();
        glTranslatef(5, 5, 5);
        glLightfv(GL_LIGHT0, GL_POSITION, origin);
        glTranslatef(-10, -2, -3);
        glLightfv(GL_LIGHT1, GL_POSITION, origin);
        glTranslatef(5, -3, -2);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        for (size_t i = 0; i < cubes.size(); ++i) {
            if (i < vbos.size()) {
                gl::glBindBuffer(GL_ARRAY_BUFFER, vbos[i]);
                glVertexPointer(3, GL_FLOAT, 68, reinterpret_cast<void*>(0));
                glNormalPointer(GL_FLOAT, 68, reinterpret_cast<void*>(36));
                glColorPointer(4, GL_UNSIGNED_BYTE, 68, reinterpret_cast<void*>(48));
            }
            glPushMatrix();
            glMultMatrixf(cubes[i].m);
            glDrawArrays(GL_QUADS, 0, GLsizei(v.size()));
            glPopMatrix();
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        glPopMatrix();
    };
    for (auto _ : state) {
        frame();
        glFinish();
    }
    // The last frame beside the scene's, both top row first.
    std::vector<uint8_t> floor(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, floor.data());
    glPopAttrib();
    gl::glDeleteBuffers(GLsizei(vbos.size()), vbos.data());
    const std::vector<uint8_t>& scene = r.renderFrame(1);
    int64_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* a = &floor[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
            const uint8_t* b = &scene[(size_t(y) * kWidth + x) * 4];
            differing += std::memcmp(a, b, 3) != 0;
        }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["differing pixels"] = double(differing);
}
BENCHMARK(RawGlFloorScenePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

// The renderer is closed while its context and the process-wide GL state
// still exist, not among the static destructors.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    open.reset();
    benchmark::Shutdown();
    return 0;
}
