// A mesh put into the frame from its recording must go in exactly as the
// mesh drawn afresh, whatever changed since the recording was made: the
// frame's commands are what the window shows, so a stale recording is a
// picture that no longer follows the game.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gameengine/render/draw_list.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

struct Quad {
    float x0, y0, x1, y1;
    Color color = Color::white();
    Rect uv{0, 0, 1, 1};
};

void AddQuad(VertexHelper& vh, const Quad& q) {
    UIVertex v[4] = {{Vector3(q.x0, q.y0, 0), q.color, Vector2(q.uv.xMin(), q.uv.yMin())},
                     {Vector3(q.x0, q.y1, 0), q.color, Vector2(q.uv.xMin(), q.uv.yMax())},
                     {Vector3(q.x1, q.y1, 0), q.color, Vector2(q.uv.xMax(), q.uv.yMax())},
                     {Vector3(q.x1, q.y0, 0), q.color, Vector2(q.uv.xMax(), q.uv.yMin())}};
    vh.AddUIVertexQuad(v);
}

// Meshes of every shape the draw list treats apart: a rect copy, a plain
// fill, a sliced panel with a see-through slice (nothing drawn for it), a
// quad mesh whose middle quad has its own triangle order (a triangle run
// between rect copies), and a fan that is no quad mesh at all.
std::vector<VertexHelper> Meshes() {
    std::vector<VertexHelper> meshes(5);
    AddQuad(meshes[0], {0, 0, 12, 8});
    AddQuad(meshes[1], {0, 0, 6, 6, Color(0.2f, 0.4f, 0.9f, 1)});
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Color c = i == 1 && j == 1 ? Color::clear() : Color(1, 1, 1, 0.8f);
            AddQuad(meshes[2], {i * 4.0f, j * 4.0f, i * 4.0f + 4, j * 4.0f + 4, c,
                                Rect{i / 3.0f, j / 3.0f, 1 / 3.0f, 1 / 3.0f}});
        }
    }
    VertexHelper& mixed = meshes[3];
    AddQuad(mixed, {0, 0, 4, 4});
    for (auto p : {Vector3(4, 0, 0), Vector3(4, 4, 0), Vector3(8, 4, 0), Vector3(8, 0, 0)})
        mixed.AddVert(p, Color::white(), Vector2(0.5f, 0.5f));
    mixed.AddTriangle(4, 6, 5);
    mixed.AddTriangle(4, 7, 6);
    AddQuad(mixed, {8, 0, 12, 4});
    VertexHelper& fan = meshes[4];
    fan.AddVert(Vector3(0, 0, 0), Color::red(), Vector2(0.5f, 0.5f));
    for (int i = 0; i < 4; ++i)
        fan.AddVert(Vector3(5 * std::cos(i * 1.3f), 5 * std::sin(i * 1.3f), 0), Color::white(),
                    Vector2(0, 0));
    for (int i = 1; i < 4; ++i)
        fan.AddTriangle(0, i, i + 1);
    return meshes;
}

struct Draw {
    Matrix4x4 matrix;
    Color tint = Color::white();
    Texture* texture = nullptr;
    Rect clip{0, 0, 100, 100};
};

TEST(MeshRecordings, AMeshPutInFromItsRecordingIsTheMeshDrawnAfresh) {
    testing::World world;
    auto small = Texture::Create(4, 4, Color::white());
    auto wide = Texture::Create(8, 4, Color::white());
    auto other = Texture::Create(4, 4, Color::green());
    std::vector<VertexHelper> meshes = Meshes();
    std::vector<MeshRecording> recordings(meshes.size());
    std::vector<Draw> draws(meshes.size());
    for (size_t i = 0; i < draws.size(); ++i) {
        draws[i].matrix =
            Matrix4x4::TRS({10.0f + 15 * i, 30, 0}, Quaternion::identity(), {2, 2, 1});
        draws[i].texture = i == 1 ? nullptr : small.get();
    }

    // Each frame changes a few draws in one of the ways a graphic changes,
    // or nothing; every frame is recorded both ways and compared.
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int height = 100;
    for (int frame = 0; frame < 400; ++frame) {
        SCOPED_TRACE(frame);
        for (int k = pick(3); k > 0; --k) {
            const size_t i = static_cast<size_t>(pick(static_cast<int>(meshes.size())));
            Draw& d = draws[i];
            switch (pick(9)) {
                case 0:  // moved under a pixel
                    d.matrix.at(0, 3) += 0.3f;
                    break;
                case 1:  // turned
                    d.matrix = Matrix4x4::TRS({d.matrix.at(0, 3), d.matrix.at(1, 3), 0},
                                              Quaternion::Euler(0, 0, 20.0f * pick(3)), {2, 2, 1});
                    break;
                case 2:  // faded
                    d.tint = Color(1, 1, 1, 0.25f * (1 + pick(4)));
                    break;
                case 3:  // another texture, of another size or the same
                    if (d.texture)
                        d.texture = pick(2) ? wide.get() : other.get();
                    break;
                case 4:  // clipped in part, wholly, or not at all
                    d.clip = pick(3) == 0   ? Rect{0, 0, 100, 100}
                             : pick(2) == 0 ? Rect{0, 0, d.matrix.at(0, 3) + 3, 100}
                                            : Rect{0, 0, 1, 1};
                    break;
                case 5: {  // one vertex recoloured in place
                    UIVertex v;
                    meshes[i].PopulateUIVertex(v, 0);
                    v.color = Color(0.5f, 0.5f * pick(3), 1, 1);
                    meshes[i].SetUIVertex(v, 0);
                    break;
                }
                case 6: {  // built again the same: a new version, the same picture
                    VertexHelper again = meshes[i];
                    meshes[i].Clear();
                    for (const UIVertex& v : again.vertices())
                        meshes[i].AddVert(v);
                    const auto& idx = again.indices();
                    for (size_t t = 0; t + 2 < idx.size(); t += 3)
                        meshes[i].AddTriangle(idx[t], idx[t + 1], idx[t + 2]);
                    break;
                }
                case 7:  // the window resized
                    height = height == 100 ? 120 : 100;
                    break;
                default:  // the owner's copy: the recording starts over
                    recordings[i] = MeshRecording(recordings[i]);
                    break;
            }
        }
        DrawCommands recorded, fresh;
        RenderStats recordedStats, freshStats;
        {
            DrawList withRecordings(recorded, height, recordedStats);
            DrawList without(fresh, height, freshStats);
            for (size_t i = 0; i < meshes.size(); ++i) {
                const Draw& d = draws[i];
                const bool a = withRecordings.AddMesh(meshes[i], d.matrix, d.tint, d.texture,
                                                      d.clip, &recordings[i]);
                const bool b = without.AddMesh(meshes[i], d.matrix, d.tint, d.texture, d.clip);
                EXPECT_EQ(a, b) << "mesh " << i;
            }
        }
        recorded.Seal(100, height);
        fresh.Seal(100, height);
        ASSERT_TRUE(recorded.SameAs(fresh));
        EXPECT_EQ(recordedStats.drawCalls, freshStats.drawCalls);
        EXPECT_EQ(recordedStats.triangles, freshStats.triangles);
    }
}

}  // namespace
}  // namespace ge
