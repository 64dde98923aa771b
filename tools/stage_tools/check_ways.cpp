#include "check_ways.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <string>

#include "rate.h"

namespace kelpo::stage_tools {

namespace {

std::string ms_text(double ms) { return std::to_string(std::lround(ms)) + " ms"; }

// Empty cells with nothing solid between them and the bottom row.
bool can_be_lost(const StageMap& map) {
  for (int column = 1; column <= stage_columns; ++column) {
    if (map[static_cast<std::size_t>(stage_columns * (stage_rows - 1) + column)] == 0) return true;
  }
  return false;
}

// What the entry's way does played read by read from the retry's spot:
// empty when it still wins.
std::string retry_difference(PlayRig& rig, const HeroSpot& from, const Way& way) {
  place(rig.game.hero, from);
  rig.game.hero.column = 0.0F;
  rig.game.hero.row = 0.0F;
  // A person waits for him to stand: the first fall test finds the ground.
  for (HeroSpot before = from; play_pass(rig, Pass{}) == PassOutcome::Played && !(spot_of(rig.game.hero) == before);) {
    before = spot_of(rig.game.hero);
  }
  for (const Pass& pass : way.passes) {
    if (at_finish(rig.game.hero)) return {};
    const PassOutcome outcome = play_pass(rig, pass);
    if (outcome == PassOutcome::Defeated) {
      return "this way falls into the pit at column " + std::to_string(rig.game.hero.x / 20 + 1);
    }
    if (outcome != PassOutcome::Played) break;
  }
  if (at_finish(rig.game.hero)) return {};
  return "this way ends at x = " + std::to_string(rig.game.hero.x) + ", y = " + std::to_string(rig.game.hero.y) +
         ", short of the right-hand edge";
}

// "the first Right covers a whole cell", when the way's first move is a step.
std::string first_step_text(const Way& way) {
  for (const Pass& p : way.passes) {
    if (p.move == Pass::Move::Right) return "the first Right covers a whole cell";
    if (p.move == Pass::Move::Left) return "the first Left covers a whole cell";
    if (p.move == Pass::Move::Jump) break;
  }
  return "the hero starts with landing set";
}

}  // namespace

HeroSpot retry_spot(const HeroSpot& start) { return HeroSpot{start.x, start.y, facing_right, 1, 1}; }

std::optional<RetryCheck> check_retry(PlayRig& rig, const HeroSpot& start, const HumanWay& entry_way,
                                      const HandOptions& options) {
  if (!can_be_lost(rig.game.stage.map)) return std::nullopt;
  const HeroSpot retry = retry_spot(start);
  RetryCheck check;
  const std::string difference = retry_difference(rig, retry, entry_way.way);
  if (difference.empty()) return check;
  check.same_way = false;
  check.why = "after a death " + first_step_text(entry_way.way) + ": " + difference;
  check.way = solve_stage_by_hand(rig, retry, options);
  return check;
}

namespace {

// Plays wait passes from the hero's place until he stands; how many.
std::size_t settle(PlayRig& rig, std::vector<HeroSpot>* spots) {
  std::size_t passes = 0;
  for (HeroSpot before = spot_of(rig.game.hero); passes < stage_rows; ++passes) {
    if (play_pass(rig, Pass{}) != PassOutcome::Played || spot_of(rig.game.hero) == before) break;
    before = spot_of(rig.game.hero);
    if (spots != nullptr) spots->push_back(before);
  }
  return passes;
}

// A hop in place from start, then the hero standing again: the hop's passes
// and where they leave him, with the time from the Up to his rest; none
// when he does not come back to the ground where he started.
struct Hop {
  Way way;
  double ms = 0.0;
};
std::optional<Hop> hop_in_place(PlayRig& rig, const HeroSpot& start) {
  place(rig.game.hero, start);
  rig.game.hero.column = 0.0F;
  rig.game.hero.row = 0.0F;
  settle(rig, nullptr);
  const HeroSpot settled = spot_of(rig.game.hero);
  const std::uint64_t first = ticks_since_start(rig.pc);
  Hop hop;
  Pass up;
  up.move = Pass::Move::Jump;
  if (play_pass(rig, up) != PassOutcome::Played) return std::nullopt;
  hop.way.passes.push_back(up);
  hop.way.spots.push_back(spot_of(rig.game.hero));
  const std::size_t waits = settle(rig, &hop.way.spots);
  hop.way.passes.insert(hop.way.passes.end(), waits, Pass{});
  const HeroSpot after = spot_of(rig.game.hero);
  if (after.x != settled.x || after.y != settled.y || after.landing != 1 || at_finish(rig.game.hero)) {
    return std::nullopt;
  }
  hop.way.keys = 1;
  hop.way.techniques = Technique::hop;
  hop.ms = static_cast<double>(ticks_since_start(rig.pc) - first) * tick_ms;
  return hop;
}

// The hop, then the way from where it leaves him, as one way.
HumanWay hop_then(const Hop& hop, const HumanWay& rest, const HandOptions& options, double entry_ms) {
  HumanWay way;
  way.way.passes = hop.way.passes;
  way.way.spots = hop.way.spots;
  way.way.passes.insert(way.way.passes.end(), rest.way.passes.begin(), rest.way.passes.end());
  way.way.spots.insert(way.way.spots.end(), rest.way.spots.begin(), rest.way.spots.end());
  way.way.keys = 1 + rest.way.keys;
  way.way.techniques = Technique::hop | rest.way.techniques;
  TimedKey up;
  up.key = key_up;
  up.earliest_ms = std::max(entry_ms, options.gap_ms);
  up.delay_ms = up.earliest_ms + rest_pause_ms;
  way.keys.push_back(up);
  for (TimedKey key : rest.keys) {
    key.pass += hop.way.passes.size();
    way.keys.push_back(key);
  }
  way.narrowest_ms = rest.narrowest_ms;
  if (rest.narrowest_key) way.narrowest_key = *rest.narrowest_key + 1;
  way.longest_run = std::max(1, rest.longest_run);
  way.end_ms = rest.end_ms;
  return way;
}

}  // namespace

BothWays solve_for_both_entries(PlayRig& rig, const HeroSpot& start, const HandOptions& options, double entry_ms,
                                std::size_t* places_searched) {
  BothWays both;
  both.way = solve_stage_by_hand(rig, start, options, entry_ms, places_searched);
  if (!both.way) return both;
  both.retry = check_retry(rig, start, *both.way, options);
  if (!both.retry || both.retry->same_way) return both;
  // A hop in place sets landing as a death does: after it both entries are one.
  const auto hop = hop_in_place(rig, start);
  const auto from_retry = hop_in_place(rig, retry_spot(start));
  // The moves take a hero who has not turned yet for one facing right.
  const auto alike = [](HeroSpot a, HeroSpot b) {
    if (a.facing == 0) a.facing = facing_right;
    if (b.facing == 0) b.facing = facing_right;
    return a == b;
  };
  if (!hop || !from_retry || !alike(hop->way.spots.back(), from_retry->way.spots.back())) return both;
  const auto rest = solve_stage_by_hand(rig, hop->way.spots.back(), options, hop->ms);
  if (!rest) return both;
  HumanWay common = hop_then(*hop, *rest, options, entry_ms);
  const auto retry = check_retry(rig, start, common, options);
  if (!retry || !retry->same_way) return both;
  both.way = std::move(common);
  both.retry = retry;
  return both;
}

namespace {

// What one stage's ways came to, and what they hand to the next stage.
struct StageWays {
  std::vector<Problem> problems;
  HeroSpot carried;
  double entry_ms = 0.0;
  double narrowest_ms = open_end;
  // Found the same whatever the time since the last key before the stage:
  // its first key is pressed at rest (or it has no way by hand).
  bool entry_free = true;
  std::optional<HumanWay> way;
  bool finishable = false;
};

StageWays stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, const HeroSpot& carried, double entry_ms,
                     const HandOptions& hand, bool mashing) {
  StageWays out;
  std::vector<Problem>& problems = out.problems;
  const HeroSpot start{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), carried.facing, carried.airborne,
                       carried.landing};
  const BothWays both = solve_for_both_entries(rig, start, hand, entry_ms);
  if (const auto& way = both.way) {
    if (const auto& retry = both.retry; retry && !retry->same_way) {
      problems.push_back(Problem{stage_line, stage, !retry->way,
                                 retry->why + (retry->way ? std::string(" (kelpo-stage solve shows the way after a death)")
                                                          : std::string("; no person can finish it after a death"))});
    }
    // A rest says so in its name: there nothing has to be learned.
    if (mashing && rig.game.stage.name.find(rest_stage_words) == std::string::npos) {
      if (const auto mashed = mashing_that_wins(rig.game.stage, start, stage_seed(RateOptions{}.seed, stage))) {
        problems.push_back(Problem{stage_line, stage, false,
                                   "won by " + mashing_text(*mashed) + " in more than " +
                                       std::to_string(mashing_most_starts) + " of " + std::to_string(mashing_starts) +
                                       " starts: nothing here has to be learned"});
      }
    }
    out.way = way;
    out.finishable = true;
    out.carried = way->way.spots.back();
    out.entry_ms = way->end_ms;
    out.entry_free = !way->keys.empty() && way->keys.front().at_rest();
    out.narrowest_ms = way->narrowest_ms;
    if (way->narrowest_key && way->narrowest_ms < tight_window_ms) {
      const std::size_t k = *way->narrowest_key;
      const TimedKey& key = way->keys[k];
      problems.push_back(Problem{
          stage_line, stage, false,
          "hard to time: in its way by hand (kelpo-stage solve) key " + std::to_string(k + 1) + ", " +
              key_name(key.key) + " in the pass " + pass_text(way->way.passes[key.pass]) + ", must come " +
              window_text(key) + " after the run's first key: a window of " + ms_text(key.width_ms()) +
              ", under " + ms_text(tight_window_ms)});
    }
    return out;
  }
  if (const auto by_reads = solve_stage(rig, start)) {
    out.finishable = true;
    out.carried = by_reads->spots.back();
    problems.push_back(Problem{stage_line, stage, true,
                               "no person can finish this stage: every way to the right-hand edge needs two keys "
                               "pressed together, or a key pressed before the game can take it "
                               "(kelpo-stage solve --timing reads shows one)"});
    return out;
  }
  problems.push_back(Problem{stage_line, stage, true,
                             "this stage cannot be finished: no way to the right-hand edge with walks and jumps "
                             "steered at any rise, up to three steering keys a jump"});
  return out;
}

void take(StageWays&& found, WayCheck& ways, std::vector<Problem>& problems) {
  ++ways.stages;
  ways.way = std::move(found.way);
  ways.finishable = found.finishable;
  ways.carried = found.carried;
  ways.entry_ms = found.entry_ms;
  ways.narrowest_ms = std::min(ways.narrowest_ms, found.narrowest_ms);
  for (Problem& p : found.problems) problems.push_back(std::move(p));
}

// A job's own state of the PC, whatever was played on it before.
void fresh_rig(PlayRig& rig, const WayJob& job) {
  rig.game.stage = job.stage;
  rig.pc.empty_reads = 0;
  rig.pc.empty_reads_tick = 0;
  rig.pc.keyboard.buffer.clear();
  rig.backend.restart_clock();
}

StageWays job_ways(PlayRig& rig, const WayJob& job, const HeroSpot& carried, double entry_ms, const WayCheck& ways) {
  fresh_rig(rig, job);
  return stage_ways(rig, job.stage.start_x, job.stage.start_y, job.number, job.line, carried, entry_ms, ways.hand,
                    ways.mashing);
}

// The facings and flags a stage is most often entered with: those the game
// starts with; else those left after a step onto the right-hand edge, or
// after a fall onto it.
std::vector<HeroSpot> likely_entries(std::size_t k, const WayJob& job) {
  if (k == 0 || job.fresh) return {HeroSpot{}};
  return {HeroSpot{0, 0, facing_right, 0, 0}, HeroSpot{0, 0, facing_right, 1, 1}};
}

bool same_entry(const HeroSpot& a, const HeroSpot& b) {
  return a.facing == b.facing && a.airborne == b.airborne && a.landing == b.landing;
}

}  // namespace

void check_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                      std::vector<Problem>& problems) {
  if (ways.around) {
    ways.around(rig, stage, stage_line, problems, [&] { search_stage_ways(rig, x, y, stage, stage_line, ways, problems); });
    return;
  }
  search_stage_ways(rig, x, y, stage, stage_line, ways, problems);
}

void search_stage_ways(PlayRig& rig, int x, int y, int stage, int stage_line, WayCheck& ways,
                       std::vector<Problem>& problems) {
  take(stage_ways(rig, x, y, stage, stage_line, ways.carried, ways.entry_ms, ways.hand, ways.mashing), ways, problems);
}

void check_ways_of(const std::vector<WayJob>& jobs, WayCheck& ways, std::vector<Problem>& problems) {
  // Many at once: each stage looked for as if entered in the likely ways,
  // the stages in turn then taking what was found for the way they were
  // entered, and looking again for those entered otherwise.
  struct Guess {
    std::size_t job = 0;
    HeroSpot entry;
    std::optional<StageWays> found;
    std::exception_ptr failed;
  };
  std::vector<Guess> guesses;
  if (ways.jobs > 1 && !ways.around) {
    // A second guess a stage pays only when there are hands enough for it.
    const std::size_t rounds = ways.jobs >= 4 ? 2 : 1;
    for (std::size_t round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < jobs.size(); ++k) {
        const auto entries = likely_entries(k, jobs[k]);
        if (round < entries.size()) guesses.push_back(Guess{k, entries[round], {}, {}});
      }
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      PlayRig rig;
      for (std::size_t g = next++; g < guesses.size(); g = next++) {
        try {
          guesses[g].found = job_ways(rig, jobs[guesses[g].job], guesses[g].entry, 0.0, ways);
        } catch (...) {
          guesses[g].failed = std::current_exception();
        }
      }
    };
    std::vector<std::thread> threads;
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(ways.jobs), guesses.size());
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
  }
  PlayRig rig;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (jobs[k].fresh) {
      ways.carried = HeroSpot{};
      ways.entry_ms = 0.0;
    }
    const auto guessed = std::find_if(guesses.begin(), guesses.end(), [&](const Guess& g) {
      return g.job == k && same_entry(g.entry, ways.carried) && (g.failed || g.found->entry_free);
    });
    if (ways.around) {
      fresh_rig(rig, jobs[k]);
      check_stage_ways(rig, jobs[k].stage.start_x, jobs[k].stage.start_y, jobs[k].number, jobs[k].line, ways, problems);
    } else if (guessed == guesses.end()) {
      take(job_ways(rig, jobs[k], ways.carried, ways.entry_ms, ways), ways, problems);
    } else if (guessed->failed) {
      std::rethrow_exception(guessed->failed);
    } else {
      take(std::move(*guessed->found), ways, problems);
    }
  }
}

}  // namespace kelpo::stage_tools
