#include "rate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "check_ways.h"
#include "hero/hero.h"

namespace kelpo::stage_tools {

namespace {

constexpr std::int64_t ns_per_ms = 1'000'000;
// A try that neither wins nor loses in this time is given up.
constexpr double try_limit_ms = 60'000.0;
// A person who finds the hero elsewhere than the way said looks again, but
// not for ever.
constexpr int most_plans_a_try = 12;
constexpr double mashing_limit_ms = 30'000.0;

// Its own generator, so that a seed gives the same figures on every library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double least, double most) { return least + (most - least) * uniform(); }
  double normal() {
    // Box-Muller, one of the pair.
    const double u = 1.0 - uniform();
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }

 private:
  std::uint64_t state_;
};

// Keys pressed at moments of the virtual clock, as a person's hands press them.
class HandBackend : public Backend {
 public:
  struct Press {
    std::int64_t at_ns = 0;
    Key key;
    enum class What { Type, Down } what = What::Type;
  };
  std::int64_t now_ns() override { return now_; }
  void pump(Platform& pc) override {
    while (next_ < presses_.size() && presses_[next_].at_ns <= now_) {
      const Press& p = presses_[next_++];
      if (p.what == Press::What::Down) {
        press_key(pc, p.key);
      } else {
        type_key(pc, p.key);
      }
    }
  }
  void idle_until(Platform& /*pc*/, std::int64_t deadline_ns, IdleReason /*reason*/) override {
    std::int64_t until = deadline_ns;
    if (next_ < presses_.size()) until = std::min(until, presses_[next_].at_ns);
    now_ = std::max(now_, until);
  }
  // Presses come in time order; one before the last is moved after it.
  void add(Press press) {
    if (!presses_.empty()) press.at_ns = std::max(press.at_ns, presses_.back().at_ns);
    presses_.push_back(press);
  }
  bool all_pressed() const { return next_ == presses_.size(); }
  std::int64_t last_press_ns() const { return presses_.empty() ? 0 : presses_.back().at_ns; }
  void restart() {
    now_ = 0;
    presses_.clear();
    next_ = 0;
  }

 private:
  std::int64_t now_ = 0;
  std::vector<Press> presses_;
  std::size_t next_ = 0;
};

struct HandRig : Rig<HandBackend> {
  HandRig() {
    game.sprites = plain_sprites(search_sprite_side);
    set_screen_mode(pc, ScreenMode::Graphics320x200);
    pc.drawing = false;
  }
};

std::int64_t ns_of(double ms) { return static_cast<std::int64_t>(std::llround(ms * static_cast<double>(ns_per_ms))); }
double ms_of(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(ns_per_ms); }

// The hero stands and nothing under way would move him: what a person waits for.
bool standing_still(const HeroState& hero, const StageMap& map) {
  if (hero.y >= 180) return false;
  HeroState here = hero;
  locate_hero(here);
  const BelowProbe below = probe_below(here, map);
  return below.solid && (!below.whole_column || hero.airborne == 0);
}

// A new try: the hero at the stage's start with the facing and flags given,
// not yet located on the map, nothing pending, the clock at 0.
void begin_try(HandRig& rig, const Stage& stage, const HeroSpot& spot) {
  rig.backend.restart();
  rig.pc.keyboard = Keyboard{};
  rig.pc.empty_reads = 0;
  rig.pc.empty_reads_tick = 0;
  rig.game.stage.map = stage.map;
  place(rig.game.hero, HeroSpot{stage.start_x, stage.start_y, spot.facing, spot.airborne, spot.landing});
  rig.game.hero.column = 0.0F;
  rig.game.hero.row = 0.0F;
  rig.game.current_key.clear();
}

enum class Ending { Won, Pit, Stuck };

struct TryResult {
  Ending ending = Ending::Stuck;
  double ms = 0.0;
  HeroSpot left;  // the hero's facing and flags at the end
};

// One pass of the stage loop as the game makes it; nullopt while it goes on.
std::optional<Ending> game_pass(HandRig& rig) {
  rig.game.current_key = read_key(rig.pc);
  if (at_finish(rig.game.hero)) return Ending::Won;
  HeroContext ctx = hero_context(rig.game);
  if (move_hero(ctx)) return Ending::Pit;
  return std::nullopt;
}

// The ways by hand from the places a person comes to rest, each found once.
class Plans {
 public:
  Plans(const Stage& stage, const HandOptions& hand) : hand_(hand) { rig_.game.stage = stage; }
  const std::optional<HumanWay>& from(const HeroSpot& spot) {
    auto it = ways_.find(key_of(spot));
    if (it == ways_.end()) it = ways_.emplace(key_of(spot), solve_stage_by_hand(rig_, spot, hand_, 0.0)).first;
    return it->second;
  }
  // The way to take from spot, found otherwise.
  void take(const HeroSpot& spot, std::optional<HumanWay> way) { ways_[key_of(spot)] = std::move(way); }
  PlayRig& rig() { return rig_; }

 private:
  static std::uint64_t key_of(const HeroSpot& s) {
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.x)) << 32) |
           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.y)) << 16) |
           (static_cast<std::uint64_t>(s.facing & 0xFF) << 8) | (static_cast<std::uint64_t>(s.airborne & 0xF) << 4) |
           static_cast<std::uint64_t>(s.landing & 0xF);
  }
  PlayRig rig_;
  HandOptions hand_;
  std::map<std::uint64_t, std::optional<HumanWay>> ways_;
};

// Where the way expects the hero before the pass of its key k.
HeroSpot expected_before(const HumanWay& way, std::size_t k, const HeroSpot& start) {
  const std::size_t pass = way.keys[k].pass;
  return pass == 0 ? start : way.way.spots[pass - 1];
}

// The keys of the run that begins with key k (up to the next key at rest),
// timed from run_ns: key k's press when it is at rest, else the moment the
// way's first keys are timed from. Returns the key after the run.
std::size_t press_run(HandRig& rig, const HumanWay& way, std::size_t k, std::int64_t run_ns,
                      const RateOptions& options, Random& random) {
  const std::int64_t gap_ns = ns_of(options.hand.gap_ms);
  std::int64_t last_ns = rig.backend.last_press_ns();
  std::size_t j = k;
  if (way.keys[k].at_rest()) {
    run_ns = std::max(run_ns, last_ns + gap_ns);
    rig.backend.add({run_ns, way.keys[k].key});
    last_ns = run_ns;
    ++j;
  }
  double before_ms = 0.0;  // the key before's planned delay after the run's first key
  for (; j < way.keys.size() && (j == k || !way.keys[j].at_rest()); ++j) {
    const double planned_ms = way.keys[j].delay_ms;
    const double error = options.sigma_ms * random.normal();
    std::int64_t at = options.rhythm && j > k ? last_ns + ns_of(planned_ms - before_ms + error)
                                              : run_ns + ns_of(planned_ms + error);
    before_ms = planned_ms;
    // Never two keys closer than a hand presses them.
    at = std::max(at, last_ns + gap_ns);
    rig.backend.add({at, way.keys[j].key});
    last_ns = at;
  }
  return j;
}

// One try as a person plays it, from the hero's spot (the stage's start).
TryResult play_try(HandRig& rig, Plans& plans, const Stage& stage, const HeroSpot& spot, const RateOptions& options,
                   Random& random) {
  begin_try(rig, stage, spot);
  HeroState& hero = rig.game.hero;
  const std::optional<HumanWay>* plan = nullptr;
  std::size_t k = 0;
  HeroSpot plan_start;
  int plans_made = 0;
  std::int64_t still_since = -1;
  TryResult result;
  const std::int64_t limit_ns = ns_of(try_limit_ms);
  for (;;) {
    const std::int64_t now = rig.backend.now_ns();
    if (now > limit_ns) break;
    // Between passes: a person looks at the hero once every key is pressed.
    const bool idle = rig.backend.all_pressed() && rig.pc.keyboard.buffer.empty();
    const bool still = idle && standing_still(hero, stage.map);
    if (!still) still_since = -1;
    if (still && still_since < 0) {
      still_since = now;
      const HeroSpot here = spot_of(hero);
      const bool on_plan = plan != nullptr && *plan && k < (*plan)->keys.size() && (*plan)->keys[k].at_rest() &&
                           expected_before(**plan, k, plan_start) == here;
      if (!on_plan) {
        if (++plans_made > most_plans_a_try) break;
        plan = &plans.from(here);
        plan_start = here;
        k = 0;
        if (!*plan || (*plan)->keys.empty()) break;
      }
      const std::int64_t at = now + ns_of(random.uniform(reaction_least_ms, reaction_most_ms));
      k = press_run(rig, **plan, k, at, options, random);
    } else if (idle && plan == nullptr) {
      // A start in motion: a way's first key in motion is timed from the
      // stage's first read; one at rest waits for him to stand.
      plan = &plans.from(spot_of(hero));
      plan_start = spot_of(hero);
      ++plans_made;
      if (!*plan || (*plan)->keys.empty()) break;
      if (!(*plan)->keys[0].at_rest()) k = press_run(rig, **plan, 0, now, options, random);
    }
    if (const auto ending = game_pass(rig)) {
      result.ending = *ending;
      break;
    }
  }
  result.ms = ms_of(rig.backend.now_ns());
  result.left = spot_of(hero);
  return result;
}

// A pattern's keys from first_ns for the length of a start.
void press_pattern(HandRig& rig, Mashing pattern, std::int64_t first_ns, Random& random) {
  const std::int64_t end = ns_of(mashing_limit_ms);
  auto& hands = rig.backend;
  switch (pattern) {
    case Mashing::HoldRight:
      hands.add({first_ns, key_right, HandBackend::Press::What::Down});
      return;
    case Mashing::Turns150:
    case Mashing::Turns300: {
      const std::int64_t step = ns_of(pattern == Mashing::Turns150 ? 150.0 : 300.0);
      bool up = true;
      for (std::int64_t at = first_ns; at < end; at += step, up = !up) hands.add({at, up ? key_up : key_right});
      return;
    }
    case Mashing::AtRandom:
      for (std::int64_t at = first_ns; at < end; at += ns_of(random.uniform(100.0, 250.0))) {
        hands.add({at, random.uniform() < 0.5 ? key_up : key_right});
      }
      return;
    case Mashing::Together300:
      for (std::int64_t at = first_ns; at < end; at += ns_of(300.0)) {
        hands.add({at, key_up});
        hands.add({at, key_right});
      }
      return;
  }
}

// Each pattern its own stream of chances: the same starts whether or not
// the others are played.
Random pattern_random(std::uint64_t seed, std::size_t pattern) {
  return Random(seed ^ (0xA24BAED4963EE407ULL * (pattern + 1)));
}

bool mashing_wins(HandRig& rig, const Stage& stage, const HeroSpot& entry, Mashing pattern, Random& random) {
  begin_try(rig, stage, entry);
  press_pattern(rig, pattern, ns_of(random.uniform(0.0, 300.0)), random);
  const std::int64_t limit = ns_of(mashing_limit_ms);
  while (rig.backend.now_ns() <= limit) {
    if (const auto ending = game_pass(rig)) return *ending == Ending::Won;
  }
  return false;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string percent_text(double p) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f %%", p);
  return text;
}

}  // namespace

std::string mashing_text(Mashing pattern) {
  switch (pattern) {
    case Mashing::HoldRight: return "holding Right";
    case Mashing::Turns150: return "pressing Up and Right in turn every 150 ms";
    case Mashing::Turns300: return "pressing Up and Right in turn every 300 ms";
    case Mashing::AtRandom: return "pressing Up or Right at random, 100 to 250 ms apart";
    case Mashing::Together300: return "pressing Up and Right together every 300 ms";
  }
  return {};
}

std::uint64_t stage_seed(std::uint64_t seed, int number) {
  return seed * 1000003ULL + static_cast<std::uint64_t>(number);
}

std::string mashing_name(Mashing pattern) {
  switch (pattern) {
    case Mashing::HoldRight: return "hold Right";
    case Mashing::Turns150: return "Up, Right every 150 ms";
    case Mashing::Turns300: return "Up, Right every 300 ms";
    case Mashing::AtRandom: return "Up or Right at random";
    case Mashing::Together300: return "Up+Right every 300 ms";
  }
  return {};
}

std::optional<Mashing> mashing_that_wins(const Stage& stage, const HeroSpot& entry, std::uint64_t seed) {
  HandRig rig;
  const HeroSpot start{stage.start_x, stage.start_y, entry.facing, entry.airborne, entry.landing};
  for (std::size_t i = 0; i < mashing_patterns.size(); ++i) {
    const Mashing pattern = mashing_patterns[i];
    Random random = pattern_random(seed, i);
    int won = 0;
    for (int s = 0; s < mashing_starts && won <= mashing_most_starts; ++s) {
      if (won + (mashing_starts - s) <= mashing_most_starts) break;
      if (mashing_wins(rig, stage, start, pattern, random)) ++won;
    }
    if (won > mashing_most_starts) return pattern;
  }
  return std::nullopt;
}

std::optional<Mashing> StageRating::mashed() const {
  std::optional<Mashing> most;
  int best = mashing_most_starts;
  for (std::size_t i = 0; i < mashing_patterns.size(); ++i) {
    if (mashing_won[i] > best) {
      best = mashing_won[i];
      most = mashing_patterns[i];
    }
  }
  return most;
}

StageRating rate_stage(const Stage& stage, const HeroSpot& entry, const RateOptions& options) {
  StageRating rating;
  rating.name = stage.name;
  HandRig rig;
  Plans plans(stage, options.hand);
  const HeroSpot start{stage.start_x, stage.start_y, entry.facing, entry.airborne, entry.landing};
  Random random(options.seed);
  for (std::size_t i = 0; i < mashing_patterns.size() && options.mashing; ++i) {
    Random mashing = pattern_random(options.seed, i);
    for (int s = 0; s < mashing_starts; ++s) {
      if (mashing_wins(rig, stage, start, mashing_patterns[i], mashing)) ++rating.mashing_won[i];
    }
  }
  // From the entry, the way solve gives, which also wins on a retry where one does.
  plans.take(start, solve_for_both_entries(plans.rig(), start, options.hand, 0.0).way);
  rating.has_way = plans.from(start).has_value();
  if (!rating.has_way) return rating;
  std::vector<double> finish_ms;
  HeroSpot spot = start;
  for (int t = 0; t < options.tries; ++t) {
    const TryResult result = play_try(rig, plans, stage, spot, options, random);
    ++rating.tries;
    // A death leaves the hero's facing and flags for the retry; otherwise
    // the next try is a fresh entry.
    spot = start;
    if (result.ending == Ending::Won) {
      ++rating.won;
      finish_ms.push_back(result.ms);
    } else if (result.ending == Ending::Pit) {
      ++rating.lost_in_pit;
      spot = HeroSpot{stage.start_x, stage.start_y, result.left.facing, result.left.airborne, result.left.landing};
    }
  }
  rating.median_finish_ms = median(std::move(finish_ms));
  return rating;
}

std::vector<StageRating> rate_stage_file(const std::filesystem::path& file, const RateOptions& options,
                                         std::optional<int> only) {
  // Each stage entered as the way through the one before leaves the hero:
  // those ways first, in order; then the stages' tries, several at once.
  struct Entered {
    Stage stage;
    HeroSpot start;
    int number = 0;
  };
  std::vector<Entered> stages;
  PlayRig rig;
  open_stage_file(rig, file);
  for (int number = 1; next_stage(rig); ++number) {
    const HeroSpot start = spot_of(rig.game.hero);
    if (!only || *only == number) stages.push_back(Entered{rig.game.stage, start, number});
    if (only && *only == number) break;
    const auto way = solve_for_both_entries(rig, start, options.hand, 0.0).way;
    place(rig.game.hero, way ? way->way.spots.back() : start);
  }
  if (only && stages.empty()) throw std::runtime_error("no stage " + std::to_string(*only) + " in " + file.string());
  std::vector<StageRating> ratings(stages.size());
  std::vector<std::exception_ptr> failed(stages.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < stages.size(); k = next++) {
      try {
        RateOptions mine = options;
        mine.seed = stage_seed(options.seed, stages[k].number);
        ratings[k] = rate_stage(stages[k].stage, stages[k].start, mine);
        ratings[k].number = stages[k].number;
      } catch (...) {
        failed[k] = std::current_exception();
      }
    }
  };
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), stages.size());
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
  return ratings;
}

std::string rating_text(const StageRating& r) {
  std::string text = "stage " + std::to_string(r.number) + ": ";
  if (!r.has_way) {
    text += "no way by hand to play";
  } else {
    char median[32];
    std::snprintf(median, sizeof median, "%.1f s", r.median_finish_ms / 1000.0);
    text += percent_text(r.won_percent()) + " won, " + percent_text(r.pit_percent()) + " lost in a pit, of " +
            std::to_string(r.tries) + " tries; median time to finish " + (r.won > 0 ? median : "none");
  }
  text += "\n  won by mashing (of " + std::to_string(mashing_starts) + " starts):";
  bool any = false;
  for (std::size_t i = 0; i < mashing_patterns.size(); ++i) {
    if (r.mashing_won[i] == 0) continue;
    text += std::string(any ? ";" : "") + " " + mashing_text(mashing_patterns[i]) + " (" +
            std::to_string(r.mashing_won[i]) + ")";
    any = true;
  }
  if (!any) text += " none";
  return text + "\n";
}

}  // namespace kelpo::stage_tools
