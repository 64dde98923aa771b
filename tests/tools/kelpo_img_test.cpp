// kelpo-img, run as artists run it: image files to PNG and back, and its errors.
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "art/bmp.h"
#include "art/bsv.h"
#include "art/palette.h"
#include "art/png_io.h"
#include "art/roles.h"
#include "tools/tool_test_support.h"

namespace kelpo::art {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::ScratchDir;

// The path stands unquoted in the command lines, so it must hold no blanks or shell characters. It
// must also be absolute: the palette search test changes directory with cd before it calls the
// tool.
const std::string tool = KELPO_IMG_PATH;

// The environment variable wins over the path compiled in. Set but empty, it gives an empty path,
// which the tests that need the run directory answer by skipping.
fs::path run_dir() {
  const char* dir = std::getenv("KELPO_RUN_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KELPO_RUN_DIR_PATH);
}

// The commands go through a shell, as their redirections and cd show, so a path with blanks needs
// the quotes to stay one argument. A path that itself holds a single quote would end the quoting
// early.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Red equals the index, so no two entries are alike and a colour leads back to exactly one index.
// Blue wraps at 256: entry 37 is 37, 218, 3, since 37 * 7 = 259.
Palette test_palette() {
  Palette palette{};
  for (std::size_t i = 0; i < 256; ++i)
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
  return palette;
}

TEST(KelpoImgRoundTrip, EveryShippedImageComesBackByteForByte) {
  const fs::path run = run_dir();
  // The hero's image stands for a built run directory. GTEST_SKIP leaves only the function it is
  // written in, so each test that needs the directory carries this check in its own body.
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  for (const ArtRole& role : art_roles()) {
    const fs::path bsv = run / "tiles" / (std::string(role.stem) + ".bsv");
    const fs::path png = scratch.path / (std::string(role.stem) + ".png");
    // The output keeps the role's own stem because from-png applies size rules by the name of the
    // file it writes. Another name would leave those rules out of the round trip.
    const fs::path back = scratch.path / (std::string(role.stem) + ".bsv");
    // A failure here ends the whole test, because the next command reads the PNG this one writes.
    // The byte comparison below only records its failure, so the remaining roles are still tried.
    ASSERT_EQ(run_command(tool + " to-png " + quoted(bsv) + " " + quoted(png), scratch.path).status, 0) << role.stem;
    const testing::RunResult result = run_command(
        tool + " from-png " + quoted(png) + " " + quoted(back) + " --palette " + quoted(run / "palettes" / "kelpo.pal"),
        scratch.path);
    ASSERT_EQ(result.status, 0) << role.stem << ": " << result.errors;
    // Whole files are compared, so a change in the header or in trailing bytes fails as well as a
    // change in a pixel.
    EXPECT_EQ(read_file_bytes(back), read_file_bytes(bsv)) << role.stem;
  }
  // The picture file comes out with its own colour table, ready to be a source.
  const fs::path bmp = run / "tiles" / "kelpon.bmp";
  const fs::path png = scratch.path / "kelpon.png";
  ASSERT_EQ(run_command(tool + " to-png " + quoted(bmp) + " " + quoted(png), scratch.path).status, 0);
  const BmpPicture picture = decode_bmp(read_file_bytes(bmp), bmp.string());
  // With no palette to match against, the reader keeps the indexes as the PNG stores them and
  // hands back the PNG's own colour table.
  const PngPicture back = read_png(png, nullptr);
  EXPECT_EQ(back.image, picture.image);
  EXPECT_EQ(back.colours, picture.colour_table);
}

struct RoundTripCase {
  const char* name;
  int width;
  int height;
  // GoogleTest finds this by the argument's type and prints the name where it would otherwise dump
  // the struct's raw bytes.
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class KelpoImgImages : public ::testing::TestWithParam<RoundTripCase> {};

// Odd widths, a single pixel and every one of the 256 indexes.
TEST_P(KelpoImgImages, IndexedPngKeepsEveryIndex) {
  ScratchDir scratch;
  IndexedImage image(GetParam().width, GetParam().height);
  // The remainder is taken before the subtraction, so the value stays between 0 and 255. Because
  // 37 is odd, the first 256 pixels get 256 different indexes: pixel 0 gets 255, pixel 1 gets 218,
  // and pixel 7 gets 252 (259 % 256 = 3).
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(255 - i * 37 % 256);
  const fs::path png = scratch.path / "image.png";
  write_indexed_png(png, image, test_palette());
  const PngPicture back = read_png(png, nullptr);
  EXPECT_EQ(back.image, image);
  // Reading an empty optional is undefined, so a PNG that came back without a table must stop the
  // test before the next line.
  ASSERT_TRUE(back.colours.has_value());
  EXPECT_EQ(*back.colours, test_palette());
}

// 16 by 16 is exactly 256 pixels, so that case holds each index once. The 300 pixels of the tall
// one start the sequence again at pixel 256. The names become part of the test names, so they must
// be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, KelpoImgImages,
                         ::testing::Values(RoundTripCase{"one_pixel", 1, 1}, RoundTripCase{"odd_width", 3, 5},
                                           RoundTripCase{"all_indexes", 16, 16}, RoundTripCase{"tall", 1, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KelpoImgFromPng, RgbPixelsAreMatchedToThePalette) {
  ScratchDir scratch;
  // This palette comes from the source assets and not from the run directory, so the test needs no
  // skip.
  const Palette palette = read_palette(fs::path(KELPO_ASSETS_DIR) / "palettes" / "kelpo.pal");
  // Pixel 0 stays black and is expected at index 0. The other two are set to a colour as the
  // palette stores it and to one as the screen shows it; a single read has to recognise both
  // forms.
  RgbImage rgb(3, 1, {0, 0, 0});
  rgb.set(1, 0, palette[100]);
  rgb.set(2, 0, shown_colour(palette[201]));  // as a screenshot of the game shows it
  const fs::path png = scratch.path / "rgb.png";
  write_rgb_png(png, rgb);
  const IndexedImage image = read_png(png, &palette).image;
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 100, 201}));
}

TEST(KelpoImgFromPng, ColourOutsideThePaletteNamesThePixel) {
  ScratchDir scratch;
  const fs::path pal = scratch.path / "grey.pal";
  // The braces zero the table, so each entry but number 1 is black. The image is filled with entry
  // 1, which leaves the pixel at (2, 1) as the only one without a match.
  Palette palette{};
  palette[1] = {10, 10, 10};
  write_palette(pal, palette);
  RgbImage rgb(4, 3, {10, 10, 10});
  rgb.set(2, 1, {1, 2, 3});
  const fs::path png = scratch.path / "stray.png";
  write_rgb_png(png, rgb);
  const auto result =
      run_command(tool + " from-png " + quoted(png) + " " + quoted(scratch.path / "out.bsv") + " --palette " + quoted(pal),
                  scratch.path);
  // Status 1 means that the files were refused; the error cases further down keep 2 for a wrong
  // command line.
  EXPECT_EQ(result.status, 1);
  // This pins the singular wording, \"1 colour is\" and \"1 pixel\"; the next test pins the
  // plural. The position is column first, then row, counted from 0.
  EXPECT_NE(result.errors.find("1 colour is not in the game's palette: #010203 (1 pixel, first at (2, 1))"),
            std::string::npos)
      << result.errors;
  // A refused image must leave no output behind, or a half-made file could pass for a good one.
  EXPECT_FALSE(fs::exists(scratch.path / "out.bsv"));
}

TEST(KelpoImgFromPng, ForeignColoursAreListedWithTheirCountsOrMovedByNearest) {
  ScratchDir scratch;
  const fs::path pal = scratch.path / "two.pal";
  Palette palette{};
  palette[1] = {200, 0, 0};
  write_palette(pal, palette);
  RgbImage rgb(5, 2, {200, 0, 0});
  // Starts at column 1, so (0, 1) keeps the palette's red and the first stray of this colour is at
  // (1, 1). In hex 190, 10, 0 is BE0A00, the form in which the message gives it.
  for (int x = 1; x < 5; ++x) rgb.set(x, 1, {190, 10, 0});  // near 1
  rgb.set(3, 0, {5, 5, 5});                                  // near 0
  const fs::path png = scratch.path / "off.png";
  write_rgb_png(png, rgb);
  const fs::path out = scratch.path / "out.bsv";
  // Kept in one string so that the second run differs from the refused one by --nearest alone.
  const std::string command = tool + " from-png " + quoted(png) + " " + quoted(out) + " --palette " + quoted(pal);
  const auto refused = run_command(command, scratch.path);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("2 colours are not in the game's palette: #050505 (1 pixel, first at (3, 0)), "
                                "#BE0A00 (4 pixels, first at (1, 1))"),
            std::string::npos)
      << refused.errors;
  EXPECT_FALSE(fs::exists(out));

  // The count of moved pixels is read from standard output, so the shell sends that to a file.
  // Five pixels move: the four near red and the one near black.
  const fs::path said = scratch.path / "said.txt";
  ASSERT_EQ(run_command(command + " --nearest >" + quoted(said), scratch.path).status, 0);
  EXPECT_NE(testing::read_text(said).find("5 pixels given the nearest palette colour"), std::string::npos);
  // Only the fourth pixel of the top row goes to black. Entries 0 and 2 to 255 are all black here,
  // so the expected 0 also pins which of several equal entries is taken.
  EXPECT_EQ(read_bsv(out).pixels, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1}));
}

// A photograph has far more colours than a palette: each one still goes to its own nearest.
TEST(KelpoImgFromPng, NearestMovesEachOfMoreColoursThanAByteCounts) {
  ScratchDir scratch;
  // Only black and pure red exist in this palette, so the right answer for each pixel depends on
  // its red value alone.
  Palette palette{};
  palette[1] = {255, 0, 0};
  RgbImage rgb(300, 1, {0, 0, 0});
  std::vector<std::uint8_t> nearest(300);
  for (int x = 0; x < 300; ++x) {
    // Reds going up, then (past the 256th colour) coming down again.
    const auto red = static_cast<std::uint8_t>(x < 256 ? x : 255 - (x - 256));
    // The green value of 1 keeps the second run of reds apart from the first, which makes 300
    // different colours. Pixel 255 is 255, 0, 0 and pixel 256 is 255, 1, 0. A colour count held in
    // one byte would wrap at that point and give later pixels the answers of earlier ones.
    rgb.set(x, 0, {red, static_cast<std::uint8_t>(x < 256 ? 0 : 1), 0});
    // The border lies between 127 and 128, with no tie: 127 is 127 from black and 128 from red,
    // while 128 is 128 from black and 127 from red. The green of 1 adds the same to both
    // distances.
    nearest[static_cast<std::size_t>(x)] = red >= 128 ? 1 : 0;
  }
  const fs::path png = scratch.path / "photo.png";
  write_rgb_png(png, rgb);
  // The last argument asks for nearest matching, which the tool offers as --nearest. Without it,
  // colours outside the palette are refused.
  const PngPicture back = read_png(png, &palette, true);
  EXPECT_EQ(back.image.pixels, nearest);
  // Two of the 300 pixels match exactly: pixel 0 is black and pixel 255 is pure red. Pixel 256
  // differs from that red by its green and counts as moved.
  EXPECT_EQ(back.moved_pixels, 298) << "black and red are the palette's own";
}

// An image editor that sorts the colour table keeps the colours, not the
// indexes: the file comes back the same.
TEST(KelpoImgFromPng, AReorderedColourTableGivesTheSameBytes) {
  const fs::path run = run_dir();
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  const fs::path pal = run / "palettes" / "kelpo.pal";
  const Palette palette = read_palette(pal);
  const IndexedImage hero = read_bsv(run / "tiles" / "olim.bsv");
  // Index i of the PNG holds the palette's colour 255 - i.
  Palette reversed{};
  IndexedImage remapped = hero;
  // Table and pixels are turned around together, so the picture looks the same while its indexes
  // differ. A pixel of 10 becomes 245, and entry 245 of the new table is the palette's colour 10.
  for (std::size_t i = 0; i < 256; ++i) reversed[i] = palette[255 - i];
  for (auto& p : remapped.pixels) p = static_cast<std::uint8_t>(255 - p);
  const fs::path png = scratch.path / "olim.png";
  write_indexed_png(png, remapped, reversed);
  const fs::path back = scratch.path / "olim.bsv";
  // The palette makes the tool go by colour. If it copied the PNG's indexes as they stand, the
  // hero would come back with each index p as 255 - p.
  const auto result = run_command(tool + " from-png " + quoted(png) + " " + quoted(back) + " --palette " + quoted(pal),
                                  scratch.path);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_file_bytes(back), read_file_bytes(run / "tiles" / "olim.bsv"));
}

// A .bmp is the picture file, as the picture screen shows it.
TEST(KelpoImgFromPng, BmpOutputIsThePictureTheGameShows) {
  const fs::path run = run_dir();
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  // The game gets its own copy of the data, since the test replaces the picture file and must
  // leave the run directory as it was.
  const fs::path data = scratch.path / "data";
  fs::create_directories(data);
  // A recursive copy creates the last folder of its target but not the parents, so the data folder
  // has to exist before this loop.
  for (const char* dir : {"tiles", "palettes", "ind"}) fs::copy(run / dir, data / dir, fs::copy_options::recursive);
  const Palette palette = read_palette(data / "palettes" / "kelpo.pal");
  RgbImage source(220, 180, {0, 0, 0});
  // Seven and 256 share no factor, so the 220 pixels of a row have 220 different indexes, and the
  // 3 shifts the pattern from row to row. A picture drawn a pixel off would therefore not match.
  // Pixel (40, 0) gets 280 % 256 = 24.
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 220; ++x) source.set(x, y, shown_colour(palette[static_cast<std::size_t>((x * 7 + y * 3) % 256)]));
  const fs::path png = scratch.path / "picture.png";
  write_rgb_png(png, source);
  // The .bmp ending selects the picture file instead of an image file. No palette is named, so the
  // tool has to find one itself.
  const auto made = run_command(tool + " from-png " + quoted(png) + " " + quoted(data / "tiles" / "kelpon.bmp"),
                                scratch.path);
  ASSERT_EQ(made.status, 0) << made.errors;

  const fs::path script = scratch.path / "picture.script";
  // The stream is a temporary: it closes at the end of this statement, so the script is complete
  // on disk before the game starts. The keys open the picture screen, and the shot is taken after
  // them.
  std::ofstream(script) << "@1 key enter\n@2 key down\n@3 key enter\n@4 shot shown.png\n";
  const auto shown = run_command(std::string(KELPO_PATH) + " --headless --data " + quoted(data) + " --script " +
                                     quoted(script) + " --shots " + quoted(scratch.path),
                                 scratch.path);
  ASSERT_EQ(shown.status, 0) << shown.errors;
  // The shot of the screen inside the frame (rows 20 to 179), its colours
  // matched back to the palette.
  const IndexedImage screen = read_png(scratch.path / "shown.png", &palette).image;
  // The source goes through the same matching as the shot, so indexes found in the same way are
  // compared on both sides.
  const IndexedImage picture = read_png(png, &palette).image;
  // The picture's column 0 is at screen column 50, while rows have the same number on both sides.
  // Rows 0 to 19 are left out. The assertion stops at the first wrong pixel, where a plain
  // expectation could report 35200 of them.
  for (int y = 20; y < 180; ++y)
    for (int x = 0; x < 220; ++x) ASSERT_EQ(screen.at(50 + x, y), picture.at(x, y)) << x << "," << y;
}

// In the cases below, status 2 goes with a wrong command line and status 1 with files that cannot
// be read, accepted or written. The message is a part of the error text and may stand anywhere in
// it.
struct ErrorCase {
  const char* name;
  std::string arguments;  // {dir} is the scratch directory
  int status;
  const char* message;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class KelpoImgErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case gets the same set of files and picks from them by name, so a new case often needs only
// a new row in the table.
TEST_P(KelpoImgErrors, ReportsAndFails) {
  ScratchDir scratch;
  const fs::path dir = scratch.path;
  // Five bytes, two short of the 7-byte header.
  write_file_bytes(dir / "short.bsv", {0xFD, 0x99, 0x99, 0, 0});
  // A complete 7-byte header whose last two bytes, 40 and 0, announce 40 bytes of data, low byte
  // first. Only six bytes follow.
  write_file_bytes(dir / "cut.bsv", {0xFD, 0x99, 0x99, 0, 0, 40, 0, 16, 0, 2, 0, 1, 2});
  write_file_bytes(dir / "text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g', '\n'});
  // One column too many for a 20x20 tile. The next two images are also just over a limit: 9 rows
  // where the cursor may have 8, and 271 columns where the picture may have 270.
  write_indexed_png(dir / "wide.png", IndexedImage(21, 20), test_palette());
  write_indexed_png(dir / "tall.png", IndexedImage(12, 9), test_palette());
  // Filled with a colour of the test palette, so its size is the one thing that can be refused.
  write_rgb_png(dir / "huge.png", RgbImage(271, 10, test_palette()[3]));
  write_palette(dir / "test.pal", test_palette());
  write_bsv(dir / "good.bsv", IndexedImage(2, 2));
  std::string arguments = GetParam().arguments;
  // Each round replaces the first mark left, until none remains; 5 is the length of the mark. The
  // path goes in without quotes, so the scratch directory's name must hold no blanks.
  for (std::size_t at; (at = arguments.find("{dir}")) != std::string::npos;) arguments.replace(at, 5, dir.string());
  const auto result = run_command(tool + " " + arguments, dir);
  EXPECT_EQ(result.status, GetParam().status) << result.errors;
  EXPECT_NE(result.errors.find(GetParam().message), std::string::npos) << result.errors;
}

// The files a and b do not exist: those cases show that options are checked before files are
// opened. /dev/full can be opened but fails on writing, so it tests errors that come only with the
// data. The texts from the system, such as \"No such file or directory\", are expected in English.
INSTANTIATE_TEST_SUITE_P(
    Cases, KelpoImgErrors,
    ::testing::Values(
        ErrorCase{"no_command", "", 2, "usage:"},
        ErrorCase{"unknown_command", "convert a b", 2, "unknown command convert"},
        ErrorCase{"one_file", "to-png {dir}/short.bsv", 2, "takes two files"},
        ErrorCase{"unknown_option", "to-png a b --scale 2", 2, "unknown option --scale"},
        ErrorCase{"palette_without_file", "to-png a b --palette", 2, "--palette needs a file"},
        ErrorCase{"missing_image", "to-png {dir}/none.bsv {dir}/o.png --palette {dir}/test.pal", 1, "none.bsv': No such file or directory"},
        ErrorCase{"header_cut_short", "to-png {dir}/short.bsv {dir}/o.png --palette {dir}/test.pal", 1,
                  "shorter than its 7-byte header"},
        ErrorCase{"data_cut_short", "to-png {dir}/cut.bsv {dir}/o.png --palette {dir}/test.pal", 1,
                  "announces 40 data bytes, the file holds 6"},
        ErrorCase{"not_a_png", "from-png {dir}/text.png {dir}/o.bsv --palette {dir}/test.pal", 1,
                  "text.png: not a PNG file"},
        ErrorCase{"tile_of_wrong_size", "from-png {dir}/wide.png {dir}/decore3.bsv --palette {dir}/test.pal", 1,
                  "must be exactly 20x20"},
        ErrorCase{"cursor_too_tall", "from-png {dir}/tall.png {dir}/select.bsv --palette {dir}/test.pal", 1,
                  "larger than the 16x8"},
        ErrorCase{"picture_too_large", "from-png {dir}/huge.png {dir}/kelpon.bmp --palette {dir}/test.pal", 1,
                  "larger than the 270x200"},
        ErrorCase{"neither_bsv_nor_bmp", "from-png {dir}/wide.png {dir}/olim.png --palette {dir}/test.pal", 2,
                  "from-png writes OUT.bsv (an image file) or OUT.bmp (the picture file)"},
        ErrorCase{"data_without_a_palette", "to-png {dir}/good.bsv {dir}/o.png --data {dir}", 1,
                  "no palettes/kelpo.pal in it"},
        ErrorCase{"data_and_palette", "to-png {dir}/good.bsv {dir}/o.png --data {dir} --palette {dir}/test.pal", 2,
                  "--palette and --data do not go together"},
        ErrorCase{"bad_palette", "to-png {dir}/good.bsv {dir}/o.png --palette {dir}/text.png", 1, "not a JASC-PAL file"},
        ErrorCase{"sheet_of_nothing", "sheet {dir}/nowhere {dir}/sheet.png", 1, "kelpo.pal': No such file or directory"},
        ErrorCase{"png_into_a_full_device", "to-png {dir}/good.bsv /dev/full --palette {dir}/test.pal", 1,
                  "cannot write /dev/full: No space left on device"},
        ErrorCase{"image_into_a_missing_folder", "from-png {dir}/wide.png {dir}/none/o.bsv --palette {dir}/test.pal", 1,
                  "/none/o.bsv: No such file or directory"},
        ErrorCase{"picture_over_a_folder", "to-png {dir}/good.bsv {dir} --palette {dir}/test.pal", 1,
                  "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A PNG written byte by byte, to hold what no PNG writer would write.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Highest byte first, as PNG stores its numbers: 300 becomes 0, 0, 1, 44. The shift must be
  // signed, because the loop ends when it reaches -8.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& png, const std::string& type, const std::vector<std::uint8_t>& data,
               bool bad_crc = false) {
  // The length counts the data alone, without the type or the checksum, so it is 0 for the closing
  // IEND chunk.
  put32(png, static_cast<std::uint32_t>(data.size()));
  // Type and data are joined first because the checksum covers both, but not the length.
  std::vector<std::uint8_t> body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  // Flipping one bit gives a value that is certain to differ from the right checksum.
  put32(png, bad_crc ? crc ^ 1U : crc);
}

// An 8-bit indexed PNG: its colour table of `colours` greys, its pixels the indexes given.
std::vector<std::uint8_t> crafted_png(int width, int height, int colours, const std::vector<std::uint8_t>& indexes,
                                      bool with_broken_text = false) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // In order: 8 bits a pixel, colour type 3 (indexed), then the standard compression and filter
  // methods, and no interlacing.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  std::vector<std::uint8_t> table;
  // The same value three times makes a grey; four colours give 0, 16, 32 and 48. Past 16 colours
  // the value would wrap and the greys would repeat.
  for (int i = 0; i < colours; ++i) table.insert(table.end(), 3, static_cast<std::uint8_t>(i * 16));
  put_chunk(png, "PLTE", table);
  // A text chunk is optional in a PNG, so a reader could skip it and still have the whole picture.
  // That makes its wrong checksum a matter for a warning.
  if (with_broken_text) put_chunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}, true);
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    // Each row is its filter byte and then its pixels, so 6 by 3 pixels make 21 bytes. The caller
    // must pass at least width * height indexes, or this reads past their end.
    rows.insert(rows.end(), indexes.begin() + y * width, indexes.begin() + (y + 1) * width);
  }
  // On the way in this is the room available, on the way out the bytes used. The buffer is cut to
  // it afterwards, or the chunk would carry unused bytes.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
  // An expectation and not an assertion, since GoogleTest's assertions return nothing and cannot
  // be used in a function that returns a value.
  EXPECT_EQ(compress(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
  packed.resize(packed_size);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

struct PngWarningCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string message;  // after "FILE: "
  friend void PrintTo(const PngWarningCase& c, std::ostream* os) { *os << c.name; }
};

class KelpoImgPngWarnings : public ::testing::TestWithParam<PngWarningCase> {};

// What the PNG library only warns about is refused, with the file and the fault.
TEST_P(KelpoImgPngWarnings, AreErrorsThatNameTheFile) {
  ScratchDir scratch;
  const fs::path png = scratch.path / "optimised.png";
  write_file_bytes(png, GetParam().bytes);
  write_palette(scratch.path / "test.pal", test_palette());
  const fs::path out = scratch.path / "out.bsv";
  const auto result = run_command(tool + " from-png " + quoted(png) + " " + quoted(out) + " --palette " +
                                      quoted(scratch.path / "test.pal"),
                                  scratch.path);
  EXPECT_EQ(result.status, 1);
  // The whole error output is compared, so an extra line printed by the PNG library itself would
  // fail the test too.
  EXPECT_EQ(result.errors, "kelpo-img: " + png.string() + ": " + GetParam().message + "\n");
  EXPECT_FALSE(fs::exists(out));
}

std::vector<std::uint8_t> indexes_below(int colours, std::size_t count) {
  std::vector<std::uint8_t> indexes(count);
  // Counts up and starts again: four colours give 0, 1, 2, 3, 0, 1 and so on. The number of
  // colours must not be 0, as it is the divisor.
  for (std::size_t i = 0; i < count; ++i) indexes[i] = static_cast<std::uint8_t>(i % static_cast<std::size_t>(colours));
  return indexes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KelpoImgPngWarnings,
    ::testing::Values(
        PngWarningCase{"index_past_the_colour_table",
                       [] {
                         // Starts from 18 valid indexes and spoils two, so that the rest of the
                         // image gives no cause for refusal.
                         auto indexes = indexes_below(4, 6 * 3);
                         indexes[1 * 6 + 2] = 9;  // pixel (2, 1)
                         // A second fault, at pixel (5, 2). The expected message names only the
                         // first one in row order.
                         indexes[2 * 6 + 5] = 200;
                         return crafted_png(6, 3, 4, indexes);
                       }(),
                       "pixel (2, 1) has colour index 9, past the PNG's colour table of 4 colours"},
        PngWarningCase{"ancillary_chunk_with_a_bad_checksum", crafted_png(6, 3, 4, indexes_below(4, 18), true),
                       "bad PNG: tEXt: CRC error"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the two refused files: built by the same code without their faults, the PNG
// is read. This shows that the refusals come from the faults and not from the hand-made format.
TEST(KelpoImgFromPng, ACraftedPngWithinItsColourTableIsRead) {
  ScratchDir scratch;
  const fs::path png = scratch.path / "fine.png";
  write_file_bytes(png, crafted_png(6, 3, 4, indexes_below(4, 18)));
  const PngPicture read = read_png(png, nullptr);
  EXPECT_EQ(read.image.pixels, indexes_below(4, 18));
}

TEST(KelpoImgMirror, WritesTheLeftPosesFromTheRightOnesAndBack) {
  const fs::path run = run_dir();
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  // Each pair names the pose facing right first, then the one facing left. The shipped files are
  // the reference for both directions.
  for (const auto& [right, left] : std::vector<std::pair<std::string, std::string>>{
           {"olim", "rolim"}, {"olim2", "rolim2"}, {"tolim", "tolim2"}, {"solim", "solim2"}}) {
    const fs::path mirror = scratch.path / (left + ".bsv");
    const fs::path back = scratch.path / (right + ".bsv");
    ASSERT_EQ(run_command(tool + " mirror " + quoted(run / "tiles" / (right + ".bsv")) + " " + quoted(mirror),
                          scratch.path)
                  .status,
              0);
    EXPECT_EQ(read_file_bytes(mirror), read_file_bytes(run / "tiles" / (left + ".bsv"))) << left;
    // Mirrors the tool's own output rather than the shipped left pose, so two turns in a row must
    // restore the first file exactly.
    ASSERT_EQ(run_command(tool + " mirror " + quoted(mirror) + " " + quoted(back), scratch.path).status, 0);
    EXPECT_EQ(read_file_bytes(back), read_file_bytes(run / "tiles" / (right + ".bsv"))) << right;
  }
}

TEST(KelpoImgMirror, TurnsEachRowAroundAndKeepsTheRoleRules) {
  ScratchDir scratch;
  IndexedImage image(3, 2);
  // An odd width has a middle column that must stay in place, here 2 and 5. Two different rows
  // show that their order is kept: turning the whole image would give 6, 5, 4, 3, 2, 1.
  image.pixels = {1, 2, 3, 4, 5, 6};
  write_bsv(scratch.path / "in.bsv", image);
  ASSERT_EQ(run_command(tool + " mirror " + quoted(scratch.path / "in.bsv") + " " + quoted(scratch.path / "out.bsv"),
                        scratch.path)
                .status,
            0);
  EXPECT_EQ(read_bsv(scratch.path / "out.bsv").pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
  // A hero pose must be 20x20.
  const auto result = run_command(
      tool + " mirror " + quoted(scratch.path / "in.bsv") + " " + quoted(scratch.path / "rolim.bsv"), scratch.path);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("20x20"), std::string::npos) << result.errors;
}

// Every command answers --help on standard output, and so does the tool.
TEST(KelpoImgHelp, EveryCommandAnswersHelp) {
  ScratchDir scratch;
  // Declared as a string so that the literals can be joined with + below.
  for (const std::string command : {"to-png", "from-png", "mirror", "sheet"}) {
    const fs::path out = scratch.path / "out.txt";
    const auto result = run_command(tool + " " + command + " --help >" + quoted(out), scratch.path);
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_EQ(result.errors, "") << command;
    // A search backwards from position 0 can match only at the very start, so this checks that the
    // output begins with the usage line.
    EXPECT_EQ(testing::read_text(out).rfind("usage: kelpo-img " + command + " ", 0), 0U) << testing::read_text(out);
  }
  const fs::path out = scratch.path / "out.txt";
  ASSERT_EQ(run_command(tool + " --help >" + quoted(out), scratch.path).status, 0);
  EXPECT_NE(testing::read_text(out).find("kelpo-img mirror IN.bsv OUT.bsv"), std::string::npos);
}

// Without --palette and away from a run directory: the palette of the game's
// files beside the program, as kelpo finds them; a program with none says so.
TEST(KelpoImgFromPng, FindsThePaletteAsTheGameFindsItsFiles) {
  const fs::path run = run_dir();
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  const fs::path png = scratch.path / "olim.png";
  ASSERT_EQ(run_command(tool + " to-png " + quoted(run / "tiles" / "olim.bsv") + " " + quoted(png), scratch.path).status, 0);
  const fs::path out = scratch.path / "mine.bsv";
  // Run from the scratch folder with bare file names, so neither the folder nor the names lead to
  // the game's files. Only the program's own place can.
  const auto found = run_command("cd " + quoted(scratch.path) + " && " + tool + " from-png olim.png mine.bsv", scratch.path);
  ASSERT_EQ(found.status, 0) << found.errors;
  EXPECT_EQ(read_file_bytes(out), read_file_bytes(run / "tiles" / "olim.bsv"));

  const fs::path alone = scratch.path / "alone";
  fs::create_directories(alone);
  // A copy of the program in a folder of its own has no game files beside it, which is what the
  // search has to report.
  fs::copy_file(tool, alone / "kelpo-img");
  const auto lost = run_command("cd " + quoted(alone) + " && ./kelpo-img from-png ../olim.png o.bsv", scratch.path);
  EXPECT_EQ(lost.status, 1);
  EXPECT_NE(lost.errors.find("no palette found"), std::string::npos) << lost.errors;
  // The same lone copy succeeds once --data names the run directory, so the failure before came
  // from the missing palette alone.
  const auto told = run_command("cd " + quoted(alone) + " && ./kelpo-img from-png ../olim.png o.bsv --data " + quoted(run),
                                scratch.path);
  ASSERT_EQ(told.status, 0) << told.errors;
  EXPECT_EQ(read_file_bytes(alone / "o.bsv"), read_file_bytes(run / "tiles" / "olim.bsv"));
}

TEST(KelpoImgSheet, DrawsTheShippedArt) {
  const fs::path run = run_dir();
  if (run.empty() || !fs::exists(run / "tiles" / "olim.bsv")) GTEST_SKIP() << "no run directory built";
  ScratchDir scratch;
  const fs::path sheet = scratch.path / "sheet.png";
  const auto result = run_command(tool + " sheet " + quoted(run) + " " + quoted(sheet), scratch.path);
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<std::uint8_t> bytes = read_file_bytes(sheet);
  // Checked before the letters are taken, since stepping past the end of a short file is
  // undefined. A PNG's signature is 8 bytes, so more than 8 means that something follows it.
  ASSERT_GT(bytes.size(), 8U);
  // The letters are bytes 1 to 3 of the signature; byte 0 is 0x89, which is not text.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}

}  // namespace
}  // namespace kelpo::art
