/*
 * Draws a picture from a text script, one command a line, into an indexed image. render_picture
 * turns each line into a Command, hands it to the matching draw function, and then rejects
 * settings that function never asked for. Commands paint in script order, so later ones cover
 * earlier ones, and the drawing loops rely on IndexedImage::set to drop pixels outside the
 * picture. Marks carries the lettering and sparkle positions between commands: stars avoid
 * lettering already drawn, and sparkles are checked against it once the script has ended.
 */
#include "picture.h"
#include "platform/read_file.h"

#include "platform/decimal.h"
#include "platform/words.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "lettering.h"

namespace kelpo::art {

namespace {

// One parsed script line. The getters check the values and note each key they were asked for,
// which is how check_all_used can find misspelt settings without a table of valid keys per
// command. A draw function must therefore ask for a setting even when it may be absent.
struct Command {
  std::string where;
  std::string name;
  std::vector<std::string> words;            // positional, quotes removed
  std::map<std::string, std::string> args;   // key=value
  // Mutable because the getters are const yet record what they were asked for.
  mutable std::set<std::string> used;

  [[noreturn]] void fail(const std::string& what) const { throw ArtError(where + ": " + name + ": " + what); }

  // Does not mark the key as used; a getter must still be called for it.
  bool has(const std::string& key) const { return args.count(key) != 0; }

  std::string text(const std::string& key, const std::string& fallback) const {
    used.insert(key);
    const auto it = args.find(key);
    return it == args.end() ? fallback : it->second;
  }

  // Without a fallback the setting is required. A value that is given but malformed fails even
  // where a fallback exists.
  int number(const std::string& key, std::optional<int> fallback = std::nullopt) const {
    used.insert(key);
    const auto it = args.find(key);
    if (it == args.end()) {
      if (!fallback) fail("needs " + key + "=");
      return *fallback;
    }
    if (const auto value = parse_whole<int>(it->second)) return *value;
    fail(key + "=" + it->second + " is not a whole number");
  }

  std::vector<int> list(const std::string& key, char separator) const {
    used.insert(key);
    const auto it = args.find(key);
    if (it == args.end()) fail("needs " + key + "=");
    std::vector<int> values;
    for (const std::string_view part : split_at(it->second, separator)) {
      const auto value = parse_whole<int>(part);
      if (!value) fail(key + "=" + it->second + " is not a list of numbers");
      values.push_back(*value);
    }
    return values;
  }

  // Both ends are inclusive and low may equal high, so a single colour is written 15-15. A lone 15
  // gives one list entry and fails.
  std::pair<int, int> ramp(const std::string& key) const {
    const std::vector<int> ends = list(key, '-');
    if (ends.size() != 2 || ends[0] < 0 || ends[1] > 255 || ends[0] > ends[1])
      fail(key + "= must be a range of palette indexes LOW-HIGH");
    return {ends[0], ends[1]};
  }

  // -1 is let through because outline, shadow and snow use it for none.
  int colour(const std::string& key, std::optional<int> fallback = std::nullopt) const {
    const int value = number(key, fallback);
    if (value < -1 || value > 255) fail(key + "= must be a palette index 0 to 255");
    return value;
  }

  // yes or no; fallback when the setting is not given.
  bool flag(const std::string& key, bool fallback = false) const {
    // The fallback goes through the same text form, so given and missing settings share one check.
    const std::string value = text(key, fallback ? "yes" : "no");
    if (value != "yes" && value != "no") fail(key + "= must be yes or no");
    return value == "yes";
  }

  // Call it after the draw function has run; before that, used is still empty and each given
  // setting would look unknown.
  void check_all_used() const {
    for (const auto& [key, value] : args)
      if (!used.count(key)) fail("unknown setting " + key + "=");
  }
};

// Splits a line at blanks into a name, positional words and key=value settings. A blank or comment
// line gives a Command with an empty name. If a key is repeated, the last value wins.
Command parse_command(const std::string& line, const std::string& where) {
  Command command;
  command.where = where;
  std::vector<std::string> tokens;
  std::vector<bool> quoted;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // Seen only where a token would start, so a # inside a word or inside quotes is kept as text.
    if (line[i] == '#') break;
    std::string token;
    bool was_quoted = false;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        was_quoted = true;
        ++i;
        while (i < line.size() && line[i] != '"') {
          // A backslash makes the next character literal, so \" does not end the quote.
          if (line[i] == '\\' && i + 1 < line.size()) ++i;
          token.push_back(line[i++]);
        }
        if (i == line.size()) throw ArtError(where + ": unclosed quote");
        ++i;
      } else {
        token.push_back(line[i++]);
      }
    }
    tokens.push_back(token);
    quoted.push_back(was_quoted);
  }
  if (tokens.empty()) return command;
  command.name = tokens[0];
  for (std::size_t k = 1; k < tokens.size(); ++k) {
    const std::size_t eq = tokens[k].find('=');
    // Quoting any part of a token makes it positional, so the text "A=B" is not taken for a
    // setting. A token that starts with = is positional as well.
    if (!quoted[k] && eq != std::string::npos && eq > 0)
      command.args[tokens[k].substr(0, eq)] = tokens[k].substr(eq + 1);
    else
      command.words.push_back(tokens[k]);
  }
  return command;
}

// Ordered dithering: a 4 x 4 threshold in [0, 1) for each pixel.
double bayer(int x, int y) {
  // The masks repeat the matrix every 4 pixels, for negative coordinates too. Results run from
  // 0.03125 to 0.96875 and never reach 0 or 1.
  static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (matrix[y & 3][x & 3] + 0.5) / 16.0;
}

// Turns a fractional level above low into a palette index, with the threshold deciding between
// neighbouring steps. With low 16, level 2.5 gives 18 at each pixel, while level 2.0 gives 17 on
// half of them and 18 on the other half. Levels outside the ramp are clamped, so callers may add
// or subtract light freely.
std::uint8_t dithered(double level, int low, int high, int x, int y) {
  const int steps = high - low;
  const int value = static_cast<int>(std::floor(std::clamp(level, 0.0, static_cast<double>(steps)) + bayer(x, y) - 0.5));
  return static_cast<std::uint8_t>(low + std::clamp(value, 0, steps));
}

// Where the lettering and the sparkles of a picture fall, to keep them apart.
struct Marks {
  // Has the size of the picture, so both share coordinates.
  IndexedImage lettering;  // 1 where lettering (outline and shadow included) was drawn
  std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> sparkles;  // where each was set, its pixels
};

// Renders the text as its own image, places it, measures any overrun and only then copies it. The
// lettering is also entered in marks, which the star and sparkle checks depend on.
void draw_text(IndexedImage& image, const Command& c, const PictureContext& context, Marks& marks) {
  if (c.words.size() != 1) c.fail("needs one quoted text");
  if (context.font == nullptr) c.fail("no font");
  LetterStyle style;
  style.scale = c.number("scale", 1);
  style.smooth = c.flag("smooth", true);
  style.spacing = c.number("spacing", -1);
  style.weight = c.number("weight", 0);
  if (style.weight < 0 || style.weight > 4) c.fail("weight= must be 0 to 4");
  std::tie(style.ramp_low, style.ramp_high) = c.ramp("ramp");
  style.bevel = c.flag("bevel", true);
  style.outline = c.colour("outline", -1);
  style.outline_width = c.number("outline_width", 1);
  style.shadow = c.colour("shadow", -1);
  // The shadow offset grows with the letters: scale 1 to 3 gives 1 pixel, scale 4 gives 2.
  style.shadow_x = c.number("shadow_x", std::max(1, style.scale / 2));
  style.shadow_y = c.number("shadow_y", std::max(1, style.scale / 2));
  int ox = 0, oy = 0;
  const IndexedImage art = letter(*context.font, decode_utf8(c.words[0], c.where), style, c.where, ox, oy);
  int x = c.number("x");
  const int y = c.number("y");
  const std::string align = c.text("align", "left");
  // x is the left edge of the letters themselves, strokes included.
  const int left = ox - style.weight;
  // The outline and the part of the shadow that sticks out to the right do not count as text
  // width, so they do not pull centred or right-aligned letters aside. A shadow to the left adds
  // nothing here.
  const int right = (style.outline >= 0 ? style.outline_width : 0) + (style.shadow >= 0 ? std::max(0, style.shadow_x) : 0);
  const int text_width = art.width - left - right;
  // A text 101 pixels wide centred on x=160 starts at 110.
  if (align == "center") x -= text_width / 2;
  else if (align == "right") x -= text_width;
  else if (align != "left") c.fail("align= must be left, center or right");
  // A cut outline or shadow shows at once on the screen: the whole of the
  // lettering must lie in the picture.
  const int x0 = x - left, y0 = y - oy;
  // Measured on drawn pixels, so empty margins of the lettering may hang over the edge. If x0 is
  // -3 and the first drawn column is 1, past_left becomes 2.
  int past_left = 0, past_right = 0, past_top = 0, past_bottom = 0;
  for (int j = 0; j < art.height; ++j)
    for (int i = 0; i < art.width; ++i) {
      if (art.at(i, j) == 0) continue;
      past_left = std::max(past_left, -(x0 + i));
      past_right = std::max(past_right, x0 + i - (image.width - 1));
      past_top = std::max(past_top, -(y0 + j));
      past_bottom = std::max(past_bottom, y0 + j - (image.height - 1));
      // Pixels beyond the edge are ignored by set; the checks below then end the run.
      marks.lettering.set(x0 + i, y0 + j, 1);
    }
  for (auto [past, edge] :
       {std::pair{past_left, "left"}, {past_right, "right"}, {past_top, "top"}, {past_bottom, "bottom"}})
    if (past > 0)
      c.fail("the lettering, outline and shadow included, runs " + std::to_string(past) +
             (past > 1 ? " pixels" : " pixel") + " past the picture's " + edge + " edge");
  // Colour 0 is skipped, so the picture shows between the letters.
  blit(image, art, x0, y0, 0);
}

// Draws one sprite, or a grid of it when tiled. Tiles are copied whole, colour 0 included, while a
// single sprite lets the picture show through its colour 0. The tiled path returns before asking
// for mirror and scale, so those settings are refused there as unknown.
void draw_sprite(IndexedImage& image, const Command& c, const PictureContext& context, bool tiled) {
  if (c.words.size() != 1) c.fail("needs the name of a sprite");
  IndexedImage sprite = context.sprites(c.words[0]);
  const int x = c.number("x"), y = c.number("y");
  if (tiled) {
    const int columns = c.number("columns", 1), rows = c.number("rows", 1);
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) blit(image, sprite, x + i * sprite.width, y + j * sprite.height);
    return;
  }
  if (c.flag("mirror")) sprite = mirrored(sprite);
  const int scale = c.number("scale", 1);
  if (scale < 1 || scale > 8) c.fail("scale= must be 1 to 8");
  blit(image, scaled(sprite, scale), x, y, 0);
}

// Fills whole rows from top to bottom with a vertical gradient, low at the top. With ramp 16-31
// over rows 0 to 100, row 50 has level 7.5 and comes out as index 23.
void draw_sky(IndexedImage& image, const Command& c) {
  const auto [low, high] = c.ramp("ramp");
  const int top = c.number("top", 0), bottom = c.number("bottom", image.height - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < image.width; ++x) {
      // A one-row sky would divide by zero, so it takes the low end.
      const double t = bottom > top ? static_cast<double>(y - top) / (bottom - top) : 0.0;
      image.set(x, y, dithered(t * (high - low), low, high, x, y));
    }
}

// Paints a shaded disc and around it a halo that thins out with distance. The halo skips pixels
// and leaves what was there, so the sky must be drawn first.
void draw_sun(IndexedImage& image, const Command& c) {
  const auto [low, high] = c.ramp("ramp");
  const int cx = c.number("x"), cy = c.number("y"), r = c.number("radius");
  // A radius of 20 gives a halo of 13. With halo=0 the ring branch is never entered, so its
  // division by halo does no harm.
  const int halo = c.number("halo", r / 2 + 3);
  for (int y = cy - r - halo; y <= cy + r + halo; ++y)
    for (int x = cx - r - halo; x <= cx + r + halo; ++x) {
      const double d = std::hypot(x - cx + 0.5, y - cy + 0.5);
      if (d <= r) {
        // Brighter towards the upper left, like a lit ball of light.
        const double glow = 1.0 - std::hypot(x - (cx - r / 3.0), y - (cy - r / 3.0)) / (1.4 * r);
        // The highlight gets the top of the ramp, and the level falls to 2 at 1.4 radii from it.
        // The lowest steps are thus left mostly to the halo.
        image.set(x, y, dithered(2 + glow * (high - low - 2), low, high, x, y));
      } else if (d <= r + halo) {
        // t runs from 0 at the disc to 1 at the outer edge, and a pixel is set where its threshold
        // exceeds t: about half of them at t = 0.5. The inner 40 % uses low + 1.
        const double t = (d - r) / halo;
        if (bayer(x, y) > t) image.set(x, y, static_cast<std::uint8_t>(low + (t < 0.4 ? 1 : 0)));
      }
    }
}

// Builds a cloud as a row of overlapping circles cut off flat at the bottom, then shades it by
// height and by nearby edges. The generator is seeded from the script, so a rebuild with the same
// library repeats the shape.
void draw_cloud(IndexedImage& image, const Command& c) {
  const auto [low, high] = c.ramp("ramp");
  const int cx = c.number("x"), cy = c.number("y"), width = c.number("width");
  std::mt19937 random(static_cast<unsigned>(c.number("seed", 1)));
  struct Puff {
    double x, y, r;
  };
  std::vector<Puff> puffs;
  // Width 60 gives 6 puffs; narrow clouds still get 3.
  const int count = std::max(3, width / 9);
  for (int k = 0; k < count; ++k) {
    const double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0.5;
    // 0 at both ends of the row and 1 in the middle, making the middle puffs larger and higher.
    // Before the random factor of 0.85 to 1.15, radii go from 13 % to 25 % of the width.
    const double bulge = std::sin(t * std::numbers::pi);
    const double r = width * (0.13 + 0.12 * bulge) * (0.85 + 0.3 * std::uniform_real_distribution<>(0, 1)(random));
    puffs.push_back({cx - width * 0.38 + t * width * 0.76, cy - r * 0.5 * bulge, r});
  }
  const double base = cy + width * 0.08;
  auto inside = [&](double x, double y) {
    // This cut gives the cloud its flat base, whatever the circles below it would cover.
    if (y > base) return false;
    for (const Puff& p : puffs)
      if (std::hypot(x - p.x, y - p.y) <= p.r) return true;
    return false;
  };
  double top = cy;
  // The highest circle edge anchors the shading, so the ramp fits the shape that came out.
  for (const Puff& p : puffs) top = std::min(top, p.y - p.r);
  for (int y = static_cast<int>(top) - 1; y <= static_cast<int>(base) + 1; ++y)
    for (int x = cx - width; x <= cx + width; ++x) {
      if (!inside(x + 0.5, y + 0.5)) continue;
      const double t = (y - top) / std::max(1.0, base - top);
      // Full brightness at the top and a quarter of it at the base: a ramp of 10 steps goes from
      // 10 down to 2.5.
      double level = (high - low) * (1.0 - 0.75 * t);
      if (!inside(x + 0.5, y + 2.5)) level -= 1.5;   // shaded underside
      if (!inside(x - 1.5, y - 1.5)) level += 1.0;   // sunlit rim
      image.set(x, y, dithered(level, low, high, x, y));
    }
}

// A skyline of mountains or rolling hills, filled to the bottom, lit from the right.
void draw_ridge(IndexedImage& image, const Command& c) {
  const auto [low, high] = c.ramp("ramp");
  const int base = c.number("base"), height = c.number("height");
  const std::string shape = c.text("shape", "hills");
  if (shape != "hills" && shape != "peaks") c.fail("shape= must be hills or peaks");
  std::mt19937 random(static_cast<unsigned>(c.number("seed", 1)));
  std::uniform_real_distribution<> unit(0.0, 1.0);
  const int snow = c.colour("snow", -1);
  const int snowline = c.number("snowline", base - height / 2);
  // The height of the ground for each column, as a row number, so smaller is higher. Both shapes
  // fill it, and the painting below does not depend on which one did.
  std::vector<double> top(static_cast<std::size_t>(image.width));
  if (shape == "peaks") {
    // Midpoint displacement on a power-of-two span, cut to the width.
    const int span = 256;
    std::vector<double> h(span + 1);
    h[0] = unit(random);
    h[span] = unit(random);
    double amplitude = 0.9;
    // Each pass sets the points halfway between known ones, so the steps must go from coarse to
    // fine. Halving the amplitude keeps the fine detail small: the first midpoint moves by up to
    // 0.45, the next two by up to 0.225.
    for (int step = span; step > 1; step /= 2, amplitude *= 0.5)
      for (int i = step / 2; i < span; i += step)
        h[static_cast<std::size_t>(i)] =
            (h[static_cast<std::size_t>(i - step / 2)] + h[static_cast<std::size_t>(i + step / 2)]) / 2 +
            (unit(random) - 0.5) * amplitude;
    // Stretches the random heights to 0..1, so height= sets the scale whatever the seed gave. The
    // 1e-9 guards against a flat line.
    double lo = *std::min_element(h.begin(), h.end()), hi = *std::max_element(h.begin(), h.end());
    for (int x = 0; x < image.width; ++x) {
      // Above 256 columns some neighbours share a sample: at width 320, columns 0 and 1 both read
      // h[0].
      const double v = (h[static_cast<std::size_t>(x * span / std::max(1, image.width))] - lo) / std::max(1e-9, hi - lo);
      top[static_cast<std::size_t>(x)] = base - v * height;
    }
  } else {
    // Two waves with random phases. Their weights 0.35 and 0.15 around 0.5 keep v within 0..1, so
    // hills stay between base - height and base.
    const double p1 = unit(random) * 6.3, p2 = unit(random) * 6.3, f = 0.5 + unit(random);
    for (int x = 0; x < image.width; ++x) {
      const double t = static_cast<double>(x) / std::max(1, image.width);
      const double v = 0.5 + 0.35 * std::sin(t * 6.3 * f + p1) + 0.15 * std::sin(t * 17.0 + p2);
      top[static_cast<std::size_t>(x)] = base - v * height;
    }
  }
  const int bottom = c.number("bottom", image.height - 1);
  for (int x = 0; x < image.width; ++x) {
    const auto ux = static_cast<std::size_t>(x);
    // The slope over a few pixels: > 0 where the ground rises to the right,
    // the face turned away from the light.
    const std::size_t reach = 3;
    // Near the picture's sides the nearest existing column stands in. With 60 on the left and 54
    // on the right the slope is 2.
    const double left = top[ux >= reach ? ux - reach : 0];
    const double right = top[std::min(top.size() - 1, ux + reach)];
    const double slope = (left - right) / static_cast<double>(reach);
    // The ground may start above the picture or between two rows; ceil begins at the first row on
    // or below it.
    for (int y = static_cast<int>(std::ceil(top[ux])); y <= bottom; ++y) {
      const double depth = (y - top[ux]) / std::max(1.0, static_cast<double>(bottom) - top[ux]);
      // Falls from 70 % of the ramp at the crest to 15 % at the bottom. The clamp limits the
      // slope's effect to 2.25 steps either way, so cliffs do not turn flat black or white.
      double level = (high - low) * (0.7 - 0.55 * depth) - std::clamp(slope, -1.5, 1.5) * 1.5;
      if (y - top[ux] < 1.5) level += 1.0;  // a lit crest line
      std::uint8_t colour = dithered(level, low, high, x, y);
      // Snow covers the upper 90 % of the way from the crest to the snowline, leaving out steep
      // faces turned from the light. With the crest at 20 and the snowline at 60 it ends at row
      // 55. It uses the snow index and up to two below it, so those must be snow shades too.
      if (snow >= 0 && y < snowline && y - top[ux] < (snowline - top[ux]) * 0.9 && slope < 1.5)
        colour = static_cast<std::uint8_t>(snow - (slope > 0.4 ? 1 : 0) - (bayer(x, y) < 0.25 ? 1 : 0));
      image.set(x, y, colour);
    }
  }
}

// Draws the trunk first and the crown over its upper part. y is the ground row, just below the
// last trunk row.
void draw_tree(IndexedImage& image, const Command& c) {
  const auto [leaf_low, leaf_high] = c.ramp("leaves");
  const auto [trunk_low, trunk_high] = c.ramp("trunk");
  const int x0 = c.number("x"), ground = c.number("y"), height = c.number("height");
  // The default seed comes from the position, so trees in a row differ without a seed each, and
  // moving a tree changes its crown.
  std::mt19937 random(static_cast<unsigned>(c.number("seed", x0 * 7 + ground)));
  std::uniform_real_distribution<> unit(0.0, 1.0);
  const int trunk_w = std::max(2, height / 10);
  for (int y = ground - height / 2; y < ground; ++y)
    for (int x = x0 - trunk_w / 2; x < x0 - trunk_w / 2 + trunk_w; ++x) {
      // Lit from the right like the crown: with trunk 16-19 the left column is 17, the middle 18
      // and the right 19. A shorter ramp is capped at its high end.
      const int shade = x == x0 - trunk_w / 2 ? 0 : (x == x0 - trunk_w / 2 + trunk_w - 1 ? 2 : 1);
      image.set(x, y, static_cast<std::uint8_t>(std::min(trunk_high, trunk_low + 1 + shade)));
    }
  struct Blob {
    double x, y, r;
  };
  std::vector<Blob> blobs;
  const double crown = height * 0.32;
  const double cy = ground - height + crown;
  // The main blob's top lies exactly height rows above the ground.
  blobs.push_back({static_cast<double>(x0), cy, crown});
  for (int k = 0; k < 5; ++k) {
    // 1.256 radians is a fifth of a circle, so the five side blobs spread round the crown, each
    // turned by a random amount.
    const double a = k * 1.256 + unit(random);
    blobs.push_back({x0 + std::cos(a) * crown * 0.6, cy + std::sin(a) * crown * 0.45 + crown * 0.2,
                     crown * (0.55 + 0.2 * unit(random))});
  }
  auto inside = [&](double x, double y) {
    for (const Blob& b : blobs)
      if (std::hypot(x - b.x, y - b.y) <= b.r) return true;
    return false;
  };
  const int steps = leaf_high - leaf_low;
  // The side blobs reach at most 1.4 crown radii from the middle, so this box holds them.
  for (int y = static_cast<int>(cy - 2 * crown); y <= static_cast<int>(cy + 2 * crown); ++y)
    for (int x = static_cast<int>(x0 - 2 * crown); x <= static_cast<int>(x0 + 2 * crown); ++x) {
      if (!inside(x + 0.5, y + 0.5)) continue;
      // Light from the upper right; clumps of leaves darker where they overlap.
      const double lx = (x - x0) / crown, ly = (y - cy) / crown;
      double level = steps * (0.5 + 0.3 * lx - 0.35 * ly);
      // A pixel with no leaf two pixels to its upper right lies on the lit edge; the next test
      // darkens the opposite edge.
      if (!inside(x + 2.5, y - 2.5)) level += 1.5;
      if (!inside(x - 1.5, y + 2.5)) level -= 1.5;
      image.set(x, y, dithered(level, leaf_low, leaf_high, x, y));
    }
}

// Whether (x, y) is on lettering or one of its eight neighbours is.
bool by_lettering(const Marks& marks, int x, int y) {
  // at does not check its range, so contains must come first for pixels on the border.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (marks.lettering.contains(x + dx, y + dy) && marks.lettering.at(x + dx, y + dy) != 0) return true;
  return false;
}

// Stars go only on black, and never beside lettering drawn before them.
void draw_stars(IndexedImage& image, const Command& c, const Marks& marks) {
  const std::vector<int> colours = c.list("colours", ',');
  if (colours.empty()) c.fail("needs colours=");
  std::mt19937 random(static_cast<unsigned>(c.number("seed", 1)));
  // Both corners are inclusive. has leaves the key unmarked; the list call is what marks area as
  // used.
  std::vector<int> area = c.has("area") ? c.list("area", ',') : std::vector<int>{0, 0, image.width - 1, image.height - 1};
  if (area.size() != 4) c.fail("area= must be x0,y0,x1,y1");
  // This is the number of tries: a position that is taken or too near lettering is dropped, not
  // drawn again.
  const int count = c.number("count");
  for (int k = 0; k < count; ++k) {
    // Position and colour are drawn before the test, so a rejected star uses up the same random
    // numbers and changes to the picture do not shift the stars after it.
    const int x = std::uniform_int_distribution<>(area[0], area[2])(random);
    const int y = std::uniform_int_distribution<>(area[1], area[3])(random);
    const int colour = colours[std::uniform_int_distribution<std::size_t>(0, colours.size() - 1)(random)];
    if (image.contains(x, y) && image.at(x, y) == 0 && !by_lettering(marks, x, y))
      image.set(x, y, static_cast<std::uint8_t>(colour));
  }
}

// Draws a plus-shaped star and records its pixels. It cannot test for lettering itself, since a
// later text command may still add some.
void draw_sparkle(IndexedImage& image, const Command& c, Marks& marks) {
  const std::vector<int> colours = c.list("colours", ',');
  if (colours.size() != 2) c.fail("colours= must be two indexes: the centre and the rays");
  const int x = c.number("x"), y = c.number("y"), size = c.number("size", 2);
  std::vector<std::pair<int, int>> pixels{{x, y}};
  for (int d = 1; d <= size; ++d)
    for (auto [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) {
      // Distance 1 gets the centre colour and the rest of each ray the second colour. With size=1
      // the whole sparkle has the centre colour.
      image.set(x + dx, y + dy, static_cast<std::uint8_t>(d == size && size > 1 ? colours[1] : colours[d == 1 ? 0 : 1]));
      pixels.emplace_back(x + dx, y + dy);
    }
  image.set(x, y, static_cast<std::uint8_t>(colours[0]));
  marks.sparkles.emplace_back(c.where, std::move(pixels));
}

// A sparkle that touches a letter, even at a corner, reads as a blot on it.
void keep_sparkles_off_the_lettering(const Marks& marks) {
  // Must run after the last command, when both the lettering and the sparkles are complete. where
  // keeps the script line of the sparkle for the message.
  for (const auto& [where, pixels] : marks.sparkles)
    for (auto [x, y] : pixels)
      if (by_lettering(marks, x, y))
        throw ArtError(where + ": sparkle: its pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") touches the lettering; keep a pixel of black between them");
}

// Also serves the fill command. A width or height of zero or less draws nothing.
void draw_rect(IndexedImage& image, const Command& c) {
  const int x = c.number("x"), y = c.number("y"), w = c.number("width"), h = c.number("height");
  const auto colour = static_cast<std::uint8_t>(c.colour("colour"));
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) image.set(i, j, colour);
}

}  // namespace

// Runs the script from top to bottom and returns the finished picture. The first command must be
// size, because the others need an image to draw on; any failure throws, so no partial picture is
// returned.
IndexedImage render_picture(const std::filesystem::path& path, const PictureContext& context) {
  std::istringstream in(read_file_text(path, image_limit));
  IndexedImage image;
  Marks marks;
  bool sized = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // getline leaves the CR of a CR LF line, which would otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const Command c = parse_command(line, path.string() + ":" + std::to_string(number));
    if (c.name.empty()) continue;
    if (c.name == "size") {
      if (sized || c.words.size() != 2) c.fail("\"size W H\" comes once, first");
      // A word that is not a number becomes 0 and fails the range test below.
      const int w = parse_whole<int>(c.words[0]).value_or(0), h = parse_whole<int>(c.words[1]).value_or(0);
      if (w < 1 || h < 1 || w > 1024 || h > 1024) c.fail("bad size");
      image = IndexedImage(w, h);
      marks.lettering = IndexedImage(w, h);
      sized = true;
      continue;
    }
    if (!sized) c.fail("\"size W H\" must come first");
    // Rewritten as a rect over the whole picture: "fill 5" on 320 x 200 becomes "rect x=0 y=0
    // width=320 height=200 colour=5". A missing colour becomes x, which the number check then
    // rejects.
    if (c.name == "fill") draw_rect(image, parse_command("rect x=0 y=0 width=" + std::to_string(image.width) +
                                                         " height=" + std::to_string(image.height) + " colour=" +
                                                         (c.words.empty() ? std::string("x") : c.words[0]), c.where));
    else if (c.name == "text") draw_text(image, c, context, marks);
    else if (c.name == "sprite") draw_sprite(image, c, context, false);
    else if (c.name == "tiles") draw_sprite(image, c, context, true);
    else if (c.name == "sky") draw_sky(image, c);
    else if (c.name == "sun") draw_sun(image, c);
    else if (c.name == "cloud") draw_cloud(image, c);
    else if (c.name == "ridge") draw_ridge(image, c);
    else if (c.name == "tree") draw_tree(image, c);
    else if (c.name == "stars") draw_stars(image, c, marks);
    else if (c.name == "sparkle") draw_sparkle(image, c, marks);
    else if (c.name == "rect") draw_rect(image, c);
    else c.fail("unknown command");
    // Comes after the drawing, since the draw functions mark the settings they know by asking for
    // them.
    c.check_all_used();
  }
  // Reached when the script holds nothing but blank lines and comments.
  if (!sized) throw ArtError(path.string() + ": no \"size W H\" line");
  keep_sparkles_off_the_lettering(marks);
  return image;
}

}  // namespace kelpo::art
