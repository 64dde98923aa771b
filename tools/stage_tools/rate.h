// A stage played many times as a person plays it, with the game's own moves
// and in real time: the solver's way, each key at rest pressed once the hero
// stands still after a reaction, each key in motion at its moment from the
// run's first key with a normal error; every try after a death played in the
// state the death left. And the button-mashing patterns that win it anyway.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "solver.h"
#include "stage/stage.h"
#include "timing.h"

namespace kelpo::stage_tools {

struct RateOptions {
  double sigma_ms = 40.0;  // the error of a key in motion, one standard deviation
  int tries = 200;
  std::uint64_t seed = 1;
  // Each key in motion timed from the key before it, the errors adding up,
  // instead of from the run's first key.
  bool rhythm = false;
  bool mashing = true;  // the mashing patterns too
  HandOptions hand;
  int jobs = 1;  // stages played at once (rate_stage_file); the figures are the same
};

inline constexpr double reaction_least_ms = 150.0;
inline constexpr double reaction_most_ms = 350.0;
inline constexpr int mashing_starts = 20;
// Above this many starts of 20 a pattern wins, nothing has to be learned.
inline constexpr int mashing_most_starts = 4;

enum class Mashing { HoldRight, Turns150, Turns300, AtRandom, Together300 };
inline constexpr std::array<Mashing, 5> mashing_patterns = {Mashing::HoldRight, Mashing::Turns150, Mashing::Turns300,
                                                            Mashing::AtRandom, Mashing::Together300};
// "holding Right", "pressing Up and Right in turn every 150 ms", ...
std::string mashing_text(Mashing pattern);
// "hold Right", "Up, Right every 150 ms", ...: for a table.
std::string mashing_name(Mashing pattern);

// The first pattern, in the order of mashing_patterns, that wins the stage
// in more than mashing_most_starts of mashing_starts, each pattern given up
// once it can no longer; none when no pattern does.
// seed: as rate_stage's (stage_seed of rate's default 1 and the stage's number).
std::optional<Mashing> mashing_that_wins(const Stage& stage, const HeroSpot& entry, std::uint64_t seed);

struct StageRating {
  int number = 0;
  std::string name;
  bool has_way = false;  // a way by hand from its entry; the tries are played only then
  int tries = 0;
  int won = 0;
  int lost_in_pit = 0;
  // Of the tries won: from the try's first key read to the finish, the median.
  double median_finish_ms = 0.0;
  std::array<int, mashing_patterns.size()> mashing_won{};  // of mashing_starts each
  double won_percent() const { return tries == 0 ? 0.0 : 100.0 * won / tries; }
  double pit_percent() const { return tries == 0 ? 0.0 : 100.0 * lost_in_pit / tries; }
  // The pattern that wins most often, when it wins more than mashing_most_starts.
  std::optional<Mashing> mashed() const;
};

// Each stage its own stream of chances, the same whichever are rated.
std::uint64_t stage_seed(std::uint64_t seed, int number);

// One stage, entered with the hero's facing and flags of entry (its x and y
// are the stage's start). Deterministic for options.seed.
StageRating rate_stage(const Stage& stage, const HeroSpot& entry, const RateOptions& options);

// Every stage of the file (only stage `only` when given, entered as a game
// from stage 1 reaches it), in order as one game: each entered as the way
// through the one before leaves the hero.
std::vector<StageRating> rate_stage_file(const std::filesystem::path& file, const RateOptions& options,
                                         std::optional<int> only = std::nullopt);

// rate's lines for one stage.
std::string rating_text(const StageRating& rating);

}  // namespace kelpo::stage_tools
