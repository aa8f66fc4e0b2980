// The aim as a drag sees it: a full board (12 rows down to 400 units above
// the launcher) and a drag sweeping from a low left aim (wall rebounds)
// across to a low right one, the path recomputed at every one of 64 steps
// and handed to the line, as the board does each frame of a drag.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/board/bubble_map_model.h"
#include "gameengine/core/random.h"

namespace {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;

struct Piece {
    int type = 0, color = 0;
    CellPoint point;
    int GetBubbleType() const { return type; }
    int GetColor() const { return color; }
    bool GetActive() const { return true; }
    float collideWidth() const { return kDefaultCollideWidth; }
    CellPoint GetPoint() const { return point; }
    void SetPoint(CellPoint p) { point = p; }
};

struct Link {
    int type = 0;
    int GetChainType() const { return type; }
    bool GetIsLock() const { return type < 2100; }
    void SetPoint(CellPoint) {}
};

class Board : public BubbleMapModel<Piece, Link> {
public:
    explicit Board(int rows) {
        BoardLayout layout;
        layout.emitPosition = {0.0f, -1400.0f, 0.0f};
        layout.floorY = -1700.0f;
        SetLayout(layout);
        ge::Random random(5);
        LevelData::Matrix m(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c <= LastColumn(r); ++c)
                m[static_cast<size_t>(r)].push_back(1 + random.Range(0, 5));
        InitBubbles(std::make_shared<LevelData>(), m);
    }
    size_t shownPoints = 0;

protected:
    BubblePtr CreateBubble(int code) override {
        auto b = std::make_shared<Piece>();
        b->type = b->color = code;
        return b;
    }
    void PlaceBubble(Piece&, ge::Vector3) override {}
    void ReleaseBubble(const BubblePtr&) override {}
    void InitRandomBubble(Piece&) override {}
    void InitRandomBubbleColor(Piece&, int) override {}
    ChainPtr CreateChain(int) override { return nullptr; }
    void PlaceChain(Link&, ge::Vector3) override {}
    void ReleaseChain(const ChainPtr&) override {}
    // What the dotted line receives.
    void ShowAimLine(const Path& points) override { shownPoints += points.size(); }
};

void BM_AimDragSweep_FullBoard(benchmark::State& state) {
    Board board(12);
    board.RecaculateMaxRow();
    const ge::Vector3 emit = board.GetEmitPosition();
    constexpr int kSteps = 64;
    std::vector<ge::Vector3> touches;
    for (int i = 0; i < kSteps; ++i) {
        const float x = -600.0f + 1200.0f * static_cast<float>(i) / (kSteps - 1);
        touches.push_back(emit + ge::Vector3(x, 200.0f, 0.0f));
    }
    for (auto _ : state) {
        for (const ge::Vector3& touch : touches)
            board.OnCalcalateFinalPoint(touch);
        benchmark::DoNotOptimize(board.GetFinalPoint());
    }
    if (board.shownPoints == 0)
        state.SkipWithError("no path was shown");
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["per_step_us"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kSteps),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_AimDragSweep_FullBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
