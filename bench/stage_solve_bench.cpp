// The stage solver on the twelve shipped stages, one after the other as one
// game, on one core: the time kelpo-stage solve and check spend searching.
#include <benchmark/benchmark.h>

#include "stage/play.h"
#include "stage/solver.h"

namespace {

using namespace kelpo::stage_tools;

void BM_SolveShippedStages(benchmark::State& state) {
  int stages = 0;
  for (auto _ : state) {
    PlayRig rig;
    open_stage_file(rig, KELPO_SHIPPED_STAGES);
    stages = 0;
    while (next_stage(rig)) {
      const auto way = solve_stage(rig, spot_of(rig.hero));
      if (!way) {
        state.SkipWithError("a shipped stage cannot be finished");
        return;
      }
      place(rig.hero, way->spots.back());
      ++stages;
    }
    benchmark::DoNotOptimize(stages);
  }
  state.counters["stages"] = stages;
}
BENCHMARK(BM_SolveShippedStages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
