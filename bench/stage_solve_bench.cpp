// The stage solvers on the shipped stages, one after the other as one game,
// on one core: the time kelpo-stage solve and check spend searching, read by
// read and by hand (goal for the whole set by hand: 2 s).
#include <benchmark/benchmark.h>

#include "stage_tools/check.h"
#include "stage_tools/check_ways.h"
#include "stage_tools/play.h"
#include "stage_tools/rate.h"
#include "stage_tools/solver.h"
#include "stage_tools/timing.h"

namespace {

using namespace kelpo::stage_tools;

void BM_SolveShippedStages(benchmark::State& state) {
  int stages = 0;
  for (auto _ : state) {
    PlayRig rig;
    open_stage_file(rig, KELPO_SHIPPED_STAGES);
    stages = 0;
    while (next_stage(rig)) {
      const auto way = solve_stage(rig, spot_of(rig.game.hero));
      if (!way) {
        state.SkipWithError("a shipped stage cannot be finished");
        return;
      }
      place(rig.game.hero, way->spots.back());
      ++stages;
    }
    benchmark::DoNotOptimize(stages);
  }
  state.counters["stages"] = stages;
}
BENCHMARK(BM_SolveShippedStages)->Unit(benchmark::kMillisecond);

void BM_SolveShippedStagesByHand(benchmark::State& state) {
  int stages = 0;
  for (auto _ : state) {
    PlayRig rig;
    open_stage_file(rig, KELPO_SHIPPED_STAGES);
    stages = 0;
    double entry = 0.0;
    while (next_stage(rig)) {
      const auto way = solve_for_both_entries(rig, spot_of(rig.game.hero), HandOptions{}, entry).way;
      if (!way) {
        state.SkipWithError("a shipped stage has no way by hand");
        return;
      }
      place(rig.game.hero, way->way.spots.back());
      entry = way->end_ms;
      ++stages;
    }
    benchmark::DoNotOptimize(stages);
  }
  state.counters["stages"] = stages;
}
BENCHMARK(BM_SolveShippedStagesByHand)->Unit(benchmark::kMillisecond);

// kelpo-stage check on the shipped file, its stages one after the other
// (Arg 1) or several at once (Arg 8).
void BM_CheckShippedFile(benchmark::State& state) {
  for (auto _ : state) {
    WayCheck ways;
    ways.jobs = static_cast<int>(state.range(0));
    ways.mashing = true;
    const auto problems = check_stage_file(KELPO_SHIPPED_STAGES, ways);
    benchmark::DoNotOptimize(problems.data());
  }
}
BENCHMARK(BM_CheckShippedFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// kelpo-stage rate on the shipped stages: 200 tries a stage and the
// mashing patterns (goal: 10 s on one core).
void BM_RateShippedStages(benchmark::State& state) {
  std::size_t stages = 0;
  for (auto _ : state) {
    RateOptions options;
    options.tries = 200;
    options.jobs = static_cast<int>(state.range(0));
    const auto ratings = rate_stage_file(KELPO_SHIPPED_STAGES, options);
    stages = ratings.size();
    benchmark::DoNotOptimize(ratings.data());
  }
  state.counters["stages"] = static_cast<double>(stages);
}
BENCHMARK(BM_RateShippedStages)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
