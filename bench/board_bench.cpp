// The board's per-shot queries: the same-colour group a shot joins and the
// search for unsupported bubbles on a full board, and one aim path that
// bounces off the walls three times before it hits the field.

#include <benchmark/benchmark.h>

#include "bench_board.h"

namespace {

using namespace RareDaros::Quillory::Game;
using benchboard::Board;
using benchboard::LevelLayout;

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
