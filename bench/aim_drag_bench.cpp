// The aim as a drag sees it: a full board (12 rows down to 400 units above
// the launcher) and a drag sweeping from a low left aim (wall rebounds)
// across to a low right one, the path recomputed at every one of 64 steps
// and handed to the line, as the board does each frame of a drag.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_board.h"

namespace {

using namespace RareDaros::Quillory::Game;
using benchboard::Board;
using benchboard::LevelLayout;

void BM_AimDragSweep_FullBoard(benchmark::State& state) {
    BoardLayout layout = LevelLayout();
    layout.floorY = -1700.0f;
    Board board(12, 5, 5, layout);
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
