#include "timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <unordered_map>

namespace kelpo::stage_tools {

namespace {

// A window narrower than this is a chord in all but name.
constexpr double least_window_ms = 0.5;

// When the reads of one pass fall, in ticks after its first read: every
// wait of a move ends on a tick, so after the first wait every read is on one.
struct KeyRead {
  Key key;
  int instant = 0;
  int before = -1;     // the latest earlier read's instant within the pass, -1 none
  bool first = false;  // no read at its instant comes before it but those of the pass's earlier keys
};

struct PassTiming {
  PassOutcome outcome = PassOutcome::Defeated;
  HeroSpot next;
  bool finished = false;  // the next pass's finish test ends the stage
  int duration = 0;  // ticks from its first read to the next pass's
  std::vector<KeyRead> keys;
  int last_read_before_end = -1;  // -1: every read is at its end
  bool reads_at_end = false;
};

PassTiming time_pass(PlayRig& rig, const HeroSpot& from, const Pass& pass, std::vector<std::uint64_t>& ticks) {
  ticks.clear();
  place(rig.game.hero, from);
  // Each pass is timed as if nothing had been read before it in its tick.
  rig.pc.empty_reads = 0;
  rig.pc.empty_reads_tick = 0;
  rig.backend.restart_clock();
  rig.backend.read_ticks = &ticks;
  const std::uint64_t start = ticks_since_start(rig.pc);
  PassTiming t;
  t.outcome = play_pass(rig, pass);
  rig.backend.read_ticks = nullptr;
  t.next = spot_of(rig.game.hero);
  t.finished = at_finish(rig.game.hero);
  t.duration = static_cast<int>(ticks_since_start(rig.pc) - start);
  // In place: ticks since the pass's start.
  for (std::uint64_t& tick : ticks) tick -= start;
  const std::vector<std::uint64_t>& instants = ticks;
  const auto keys = pass_keys(pass);
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const auto index = static_cast<std::size_t>(keys[j].first - 1);
    if (index >= instants.size()) {
      t.outcome = PassOutcome::KeysLeft;
      return t;
    }
    KeyRead read;
    read.key = keys[j].second;
    read.instant = static_cast<int>(instants[index]);
    read.first = true;
    for (std::size_t m = 0; m < index; ++m) {
      const int instant = static_cast<int>(instants[m]);
      if (instant < read.instant) read.before = instant;
      if (instant != read.instant) continue;
      const bool of_a_key = std::any_of(keys.begin(), keys.begin() + static_cast<long>(j),
                                        [&](const auto& k) { return static_cast<std::size_t>(k.first - 1) == m; });
      if (!of_a_key) read.first = false;
    }
    t.keys.push_back(read);
  }
  for (const std::uint64_t at : instants) {
    const int instant = static_cast<int>(at);
    if (instant < t.duration) t.last_read_before_end = instant;
    if (instant == t.duration) t.reads_at_end = true;
  }
  return t;
}

// Where the game stands between two passes, as the hand sees it. Times are
// nominal: as if the run began at the start of a tick; the windows then
// hold for any phase.
struct Context {
  bool rest = true;      // nothing under way: the next key starts a run at its own time
  double e = 0.0;        // from the run's first key to this pass's first read
  double h = open_end;   // from the latest earlier read to this pass's first read
  bool blocked = false;  // reads were made at this pass's first instant before it
  // The last key's window, after the run's first key: the next key comes at
  // least the gap after its latest, and a key at rest after the game came
  // to rest whenever in it the last key came.
  double last_lo = 0.0;
  double last_hi = 0.0;
  int run_keys = 0;  // keys of the run so far
};

struct Placed {
  double lo = 0.0;
  double hi = open_end;
  double delay = 0.0;
};

struct Step {
  Context next;
  double width = open_end;
};

// The keys of one pass placed by hand in context c, each in the middle of
// its window; none when a key cannot be placed.
std::optional<Step> place_keys(const Context& c, const PassTiming& t, double gap, std::vector<Placed>* placed) {
  Step step;
  Context& n = step.next;
  n = c;
  for (std::size_t j = 0; j < t.keys.size(); ++j) {
    const KeyRead& k = t.keys[j];
    if (j == 0 && c.rest) {
      // The hero stands still: any time after the game came to rest. The
      // run begins here, and its keys are timed from this one.
      const double lo = std::max(c.e - c.last_lo, gap);
      if (placed != nullptr) placed->push_back(Placed{lo, open_end, lo + rest_pause_ms});
      n.e = 0.0;
      n.last_lo = 0.0;
      n.last_hi = 0.0;
      n.run_keys = 1;
      continue;
    }
    // At the run's first read only a chord comes; after reads already
    // made at that instant a key would have been taken by them.
    if (k.instant == 0 && (c.rest || c.blocked)) return std::nullopt;
    if (!k.first) return std::nullopt;
    const double before = k.before >= 0 ? k.before * tick_ms : -c.h;
    const double lo = std::max(n.e + before, n.last_hi + gap);
    const double hi = n.e + (k.instant - 1) * tick_ms;
    if (hi - lo < least_window_ms) return std::nullopt;
    if (placed != nullptr) placed->push_back(Placed{lo, hi, (lo + hi) / 2.0});
    step.width = std::min(step.width, hi - lo);
    n.last_lo = lo;
    n.last_hi = hi;
    ++n.run_keys;
  }
  n.rest = false;
  n.h = t.last_read_before_end >= 0 ? (t.duration - t.last_read_before_end) * tick_ms : c.h + t.duration * tick_ms;
  n.e += t.duration * tick_ms;
  n.blocked = t.reads_at_end;
  // The earlier read matters only while a key after it could come sooner
  // than the gap after the last key allows: beyond that, all such reads
  // are alike.
  n.h = std::min(n.h, n.e - n.last_hi - gap);
  return step;
}

std::uint64_t spot_key(const HeroSpot& s) {
  return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.x)) << 32) |
         (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.y)) << 16) |
         (static_cast<std::uint64_t>(s.facing & 0xFF) << 8) | (static_cast<std::uint64_t>(s.airborne & 0xF) << 4) |
         static_cast<std::uint64_t>(s.landing & 0xF);
}

constexpr std::uint64_t finished_bit = 1ULL << 62;

struct NodeKey {
  std::uint64_t spot = 0;
  std::uint64_t context = 0;
  bool operator==(const NodeKey&) const = default;
};

struct NodeKeyHash {
  std::size_t operator()(const NodeKey& k) const { return std::hash<std::uint64_t>{}(k.spot * 0x9E3779B97F4A7C15ULL ^ k.context); }
};

// Tenths of a millisecond, from -1 s to some 5 s (beyond: all the same).
std::uint64_t quantised(double ms) {
  const double clamped = std::clamp(ms, -1000.0, 5000.0);
  return static_cast<std::uint64_t>(std::llround((clamped + 1000.0) * 10.0)) & 0x1FFFF;
}

// At rest only the spot matters: the next key's window is open. In motion,
// what the next keys can do depends on the reads and the last key's latest
// moment as seen from this pass, and on how long the run is (when counted).
NodeKey node_key(const HeroSpot& spot, const Context& c, bool finished, bool count_runs) {
  NodeKey k{spot_key(spot) | (finished ? finished_bit : 0), 0};
  if (c.rest) return k;
  k.context = 1 | (c.blocked ? 2 : 0) | (quantised(c.e - c.last_hi) << 2) | (quantised(c.h) << 20);
  if (count_runs) k.context |= static_cast<std::uint64_t>(std::min(c.run_keys, 255)) << 40;
  return k;
}

struct Node {
  HeroSpot spot;
  Context context;
  bool finished = false;
};

struct Edge {
  Node to;
  int pass = -1;  // -1: coming to rest
  double width = open_end;
  int keys = 0;
  int chained = 0;  // keys pressed while a move is under way
};

using SpotTimings = std::vector<std::optional<PassTiming>>;
using EdgeMemo = std::unordered_map<NodeKey, std::vector<Edge>, NodeKeyHash>;

// What the searches of one stage learn, kept while the next search is of
// the same stage (a way for its entry, for a retry, after a hop): how each
// pass plays from each spot, and, for the same hands, each node's edges.
struct StageMemo {
  StageMap map{};
  bool used = false;
  std::unordered_map<std::uint64_t, SpotTimings> timings;  // by spot; elements stay put as others come
  std::map<std::pair<double, unsigned>, EdgeMemo> edges;   // by gap and techniques
};

StageMemo& memo_for(const StageMap& map) {
  thread_local StageMemo memo;
  if (!memo.used || memo.map.cells != map.cells) {
    memo.timings.clear();
    memo.edges.clear();
    memo.map = map;
    memo.used = true;
  }
  return memo;
}

class Search {
 public:
  Search(PlayRig& rig, const HandOptions& options)
      : rig_(rig),
        options_(options),
        passes_(solver_passes()),
        stage_(memo_for(rig.game.stage.map)),
        memo_(stage_.timings),
        edge_memo_(stage_.edges[{options.gap_ms, options.techniques}]) {}

  // Each pass from each spot is played once; a spot's passes are looked up together.
  const PassTiming& timing(const HeroSpot& spot, std::size_t pass) { return timing(timings_at(spot), spot, pass); }

  SpotTimings& timings_at(const HeroSpot& spot) {
    auto it = memo_.find(spot_key(spot));
    if (it == memo_.end()) it = memo_.emplace(spot_key(spot), SpotTimings(passes_.size())).first;
    return it->second;
  }
  const PassTiming& timing(SpotTimings& timings, const HeroSpot& spot, std::size_t pass) {
    std::optional<PassTiming>& t = timings[pass];
    if (!t) t = time_pass(rig_, spot, passes_[pass], ticks_);
    return *t;
  }

  bool still(const HeroSpot& spot) {
    const PassTiming& t = timing(spot, 0);
    return t.outcome == PassOutcome::Played && t.next == spot && t.duration == 0;
  }

  // The searches ask for the same places' edges again and again: what they
  // weigh (the widths, where each edge leads) follows from the node's key,
  // so they are found once a key; only the run's count is the node's own.
  std::vector<Edge> edges(const Node& from) {
    const NodeKey key = node_key(from.spot, from.context, from.finished, false);
    auto it = edge_memo_.find(key);
    if (it == edge_memo_.end()) it = edge_memo_.emplace(key, find_edges(from)).first;
    std::vector<Edge> out = it->second;
    for (Edge& edge : out) {
      if (edge.pass < 0) continue;
      edge.to.context.run_keys =
          from.context.rest && edge.keys > 0 ? edge.keys : from.context.run_keys + edge.keys;
    }
    return out;
  }

  std::vector<Edge> find_edges(const Node& from) {
    std::vector<Edge> out;
    if (from.finished) return out;
    SpotTimings& timings = timings_at(from.spot);
    const bool still_here = still(from.spot);
    if (!from.context.rest && still_here) {
      Context rest = from.context;
      rest.rest = true;
      out.push_back(Edge{Node{from.spot, rest, false}, -1, open_end, 0});
    }
    for (std::size_t i = 0; i < passes_.size(); ++i) {
      const bool wait = passes_[i].move == Pass::Move::Wait;
      if (wait && (from.context.rest || still_here)) continue;
      // In the air a jump does not start: its steering keys would wait for
      // reads the pass never makes.
      const bool can_jump = from.spot.x < hero_rightmost_x && from.spot.airborne == 0;
      if (passes_[i].move == Pass::Move::Jump && !can_jump) continue;
      const bool allowed = options_.techniques == ~0U ||
                           (techniques_of({passes_[i]}, {}, from.spot, rig_.game.stage.map) & ~options_.techniques) == 0;
      if (!allowed) continue;
      const PassTiming& t = timing(timings, from.spot, i);
      if (t.outcome != PassOutcome::Played) continue;
      const auto step = place_keys(from.context, t, options_.gap_ms, nullptr);
      if (!step) continue;
      const int keys = key_count(passes_[i]);
      const int chained = keys - (from.context.rest && keys > 0 ? 1 : 0);
      out.push_back(Edge{Node{t.next, step->next, t.finished}, static_cast<int>(i), step->width, keys, chained});
    }
    return out;
  }

  const std::vector<Pass>& passes() const { return passes_; }

 private:
  PlayRig& rig_;
  HandOptions options_;
  const std::vector<Pass>& passes_;
  StageMemo& stage_;
  std::unordered_map<std::uint64_t, SpotTimings>& memo_;
  EdgeMemo& edge_memo_;
  std::vector<std::uint64_t> ticks_;  // the reads of the pass being timed, kept for the next
};

struct Settled {
  Node node;
  NodeKey from;
  int pass = -1;
  bool has_from = false;
};

// A best-first search of the ways to the edge: each node is settled with
// the best cost any way reaches it by, `better` saying which of two costs
// is; `step` gives an edge's cost from its node's, or none when the edge
// is not taken. `runs` tells whether the run's length tells nodes apart.
// Returns the nodes reached, each with its cost and the node before it,
// and the first finished node settled, when one is.
template <class Cost>
struct Reached {
  std::unordered_map<NodeKey, std::pair<Cost, Settled>, NodeKeyHash> best;
  std::optional<NodeKey> finish;
  // The way to the finish, from the start.
  std::vector<Settled> path() const {
    std::vector<Settled> way;
    for (NodeKey k = *finish;;) {
      const Settled& s = best.at(k).second;
      way.push_back(s);
      if (!s.has_from) break;
      k = s.from;
    }
    std::reverse(way.begin(), way.end());
    return way;
  }
};

template <class Cost, class Better, class Step>
Reached<Cost> best_first(Search& search, const Node& start, bool runs, Cost first, Better better, Step step) {
  Reached<Cost> reached;
  using Entry = std::pair<Cost, NodeKey>;
  auto worse = [&](const Entry& a, const Entry& b) { return better(b.first, a.first); };
  std::priority_queue<Entry, std::vector<Entry>, decltype(worse)> frontier(worse);
  const NodeKey start_key = node_key(start.spot, start.context, false, runs);
  reached.best[start_key] = {first, Settled{start, {}, -1, false}};
  frontier.push({first, start_key});
  std::unordered_map<NodeKey, bool, NodeKeyHash> done;
  while (!frontier.empty()) {
    const auto [cost, key] = frontier.top();
    frontier.pop();
    if (done[key]) continue;
    done[key] = true;
    const Node here = reached.best[key].second.node;
    if (here.finished) {
      reached.finish = key;
      return reached;
    }
    for (const Edge& edge : search.edges(here)) {
      const std::optional<Cost> c = step(cost, edge);
      if (!c) continue;
      const NodeKey next = node_key(edge.to.spot, edge.to.context, edge.to.finished, runs);
      const auto it = reached.best.find(next);
      if (it != reached.best.end() && !better(*c, it->second.first)) continue;
      reached.best[next] = {*c, Settled{edge.to, key, edge.pass, true}};
      frontier.push({*c, next});
    }
  }
  return reached;
}

// The widest narrowest window of any way to the edge; none when no way.
std::optional<double> widest(Search& search, const Node& start, std::size_t& places) {
  const auto reached = best_first<double>(search, start, false, open_end, std::greater<>(),
                                          [](double width, const Edge& edge) -> std::optional<double> {
                                            return std::min(width, edge.width);
                                          });
  if (reached.finish) return reached.best.at(*reached.finish).first;
  places = reached.best.size();
  return std::nullopt;
}

// The shortest longest run of any way whose every window is at least
// `least` wide.
int shortest_longest_run(Search& search, const Node& start, double least) {
  const auto reached = best_first<int>(search, start, true, start.context.run_keys, std::less<>(),
                                       [least](int longest, const Edge& edge) -> std::optional<int> {
                                         if (edge.width < least) return std::nullopt;
                                         return std::max(longest, edge.to.context.rest ? 0 : edge.to.context.run_keys);
                                       });
  return reached.finish ? reached.best.at(*reached.finish).first : std::numeric_limits<int>::max();
}

// The way of the fewest keys, then the fewest pressed while a move is
// under way, then the fewest passes, among those whose every window is at
// least `least` wide and no run longer than `longest`.
std::vector<Settled> fewest_keys(Search& search, const Node& start, double least, int longest) {
  const auto reached = best_first<int>(search, start, true, 0, std::less<>(),
                                       [least, longest](int cost, const Edge& edge) -> std::optional<int> {
                                         if (edge.width < least) return std::nullopt;
                                         if (!edge.to.context.rest && edge.to.context.run_keys > longest) {
                                           return std::nullopt;
                                         }
                                         // Between ways of as many keys, the one that lets the hero come
                                         // to rest more often: fewer keys timed one from the other in a row.
                                         return cost + 1000 * edge.keys + 10 * edge.chained + (edge.pass >= 0 ? 1 : 0);
                                       });
  return reached.finish ? reached.path() : std::vector<Settled>{};
}

}  // namespace

std::string window_text(const TimedKey& key) {
  char text[64];
  if (key.at_rest()) {
    std::snprintf(text, sizeof text, "from %.0f ms", key.earliest_ms);
  } else {
    std::snprintf(text, sizeof text, "%.0f to %.0f ms", key.earliest_ms, key.latest_ms);
  }
  return text;
}

std::vector<std::size_t> run_starts(const HumanWay& way) {
  std::vector<std::size_t> starts;
  std::size_t start = 0;
  for (std::size_t k = 0; k < way.keys.size(); ++k) {
    if (way.keys[k].at_rest()) start = k;
    starts.push_back(start);
  }
  return starts;
}

std::optional<HumanWay> solve_stage_by_hand(PlayRig& rig, const HeroSpot& start, const HandOptions& options,
                                            double entry_ms, std::size_t* places_searched) {
  Search search(rig, options);
  Node first{start, Context{}, false};
  first.context.e = entry_ms;
  if (!search.still(start)) {
    // A start in the air: the moves are under way from the stage's first
    // read, timed from the key before it.
    first.context.rest = false;
    first.context.blocked = true;
  }
  std::size_t places = 0;
  const auto least = widest(search, first, places);
  if (!least) {
    if (places_searched != nullptr) *places_searched = places;
    return std::nullopt;
  }
  const double wide_enough = *least - 1e-6;
  const int longest = shortest_longest_run(search, first, wide_enough);
  const std::vector<Settled> path = fewest_keys(search, first, wide_enough, longest);
  HumanWay found;
  found.longest_run = 0;
  Context context = first.context;
  HeroSpot spot = start;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Settled& s = path[i];
    if (s.pass < 0) {
      // Come to rest: the times so far stay as this way made them.
      context.rest = true;
      continue;
    }
    const PassTiming& t = search.timing(spot, static_cast<std::size_t>(s.pass));
    std::vector<Placed> placed;
    const auto step = place_keys(context, t, options.gap_ms, &placed);
    const std::size_t pass_index = found.way.passes.size();
    for (std::size_t j = 0; j < placed.size(); ++j) {
      TimedKey key;
      key.key = t.keys[j].key;
      key.pass = pass_index;
      key.earliest_ms = placed[j].lo;
      key.latest_ms = placed[j].hi;
      key.delay_ms = placed[j].delay;
      // Windows equal but for rounding: the first of them.
      if (!key.at_rest() && key.width_ms() < found.narrowest_ms - 1e-3) {
        found.narrowest_ms = key.width_ms();
        found.narrowest_key = found.keys.size();
      }
      found.keys.push_back(key);
    }
    found.way.passes.push_back(search.passes()[static_cast<std::size_t>(s.pass)]);
    found.way.spots.push_back(t.next);
    found.way.keys += key_count(found.way.passes.back());
    context = step->next;
    if (!context.rest) found.longest_run = std::max(found.longest_run, context.run_keys);
    spot = t.next;
  }
  found.way.techniques = techniques_of(found.way.passes, found.way.spots, start, rig.game.stage.map);
  found.end_ms = context.e - context.last_lo;
  return found;
}

}  // namespace kelpo::stage_tools
