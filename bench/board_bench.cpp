// The board's per-shot queries: the same-colour group a shot joins and the
// search for unsupported bubbles on a full board, and one aim path that
// bounces off the walls three times before it hits the field.

#include <benchmark/benchmark.h>

#include <memory>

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
    // Rows of random colours (1 to `colors`), every cell of each row filled.
    Board(int rows, int colors, uint32_t seed) {
        BoardLayout layout;
        layout.emitPosition = {0.0f, -1400.0f, 0.0f};
        SetLayout(layout);
        ge::Random random(seed);
        LevelData::Matrix m(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c <= LastColumn(r); ++c)
                m[r].push_back(1 + random.Range(0, colors));
        InitBubbles(std::make_shared<LevelData>(), m);
    }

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
};

// A shot joins a group in the lowest row of a full 100-row board; with one
// colour the group is the whole board (the worst case).
void BM_GroupSearch_FullBoard(benchmark::State& state) {
    Board board(100, static_cast<int>(state.range(0)), 7);
    for (auto _ : state) {
        EqualGroup g = board.GetEqualBubblePointsWithLength({99, 5});
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_GroupSearch_FullBoard)->Arg(5)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every bubble of a full 100-row board hangs from the top: the flood covers
// all 1150 cells.
void BM_FallSearch_FullBoard(benchmark::State& state) {
    Board board(100, 5, 7);
    for (auto _ : state) {
        auto loose = board.CalculateSuspendBubbles();
        benchmark::DoNotOptimize(loose);
    }
}
BENCHMARK(BM_FallSearch_FullBoard)->Unit(benchmark::kMicrosecond);

// A shallow aim (slope 1/3) from the launcher 1400 units below the top of a
// two-row field: three wall bounces, then the fourth segment hits.
void BM_AimPath_ThreeBounces(benchmark::State& state) {
    Board board(2, 5, 7);
    const ge::Vector3 emit = board.GetEmitPosition();
    const ge::Vector3 touch = emit + ge::Vector3(300.0f, 100.0f, 0.0f);
    board.OnCalcalateFinalPoint(touch);
    if (!board.GetLinePositions() || board.GetLinePositions()->size() != 5) {
        state.SkipWithError("the aim does not bounce three times");
        return;
    }
    for (auto _ : state) {
        board.ClearMovePathPositions();
        board.OnCalcalateFinalPoint(touch);
        benchmark::DoNotOptimize(board.GetFinalPoint());
    }
}
BENCHMARK(BM_AimPath_ThreeBounces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
