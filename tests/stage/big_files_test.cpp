// Data files of a gigabyte (sparse, so the disk holds almost nothing): each
// reader gets what it asks for and the file services never hold more than
// one read window of any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/palette_file.h"
#include "gfx/picture_file.h"
#include "gfx/sprite_set.h"
#include "platform/pc_fixture.h"
#include "stage/stage.h"

namespace kelpo {
namespace {

constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
constexpr std::size_t most_held = 64 * 1024;

// head, then zeros up to a gigabyte less tail's length, then tail.
void write_sparse(const std::filesystem::path& file, const std::string& head, const std::string& tail) {
  std::filesystem::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary);
    out << head;
  }
  std::filesystem::resize_file(file, gigabyte - tail.size());
  std::ofstream(file, std::ios::binary | std::ios::app) << tail;
}

struct BigFiles : ::testing::Test {
  BigFiles() { h.pc.files.root = dir.path; }
  // The read window of each open file stays small, whatever was read.
  void expect_small_windows() const {
    for (const auto& [number, file] : h.pc.files.open) EXPECT_LE(file.window.size(), most_held) << file.name;
  }
  testing::ScratchDir dir;
  testing::HeadlessPc h;
};

TEST_F(BigFiles, AStageFileWhoseStageComesAfterAGigabyteOfNulBytes) {
  const std::string grid_row = "|0000000000000000|\r\n";
  std::string stage = "\r\n[ STG 1]\r\nKELPOX=40\r\nKELPOY=160\r\n";
  for (int row = 0; row < 10; ++row) stage += grid_row;
  write_sparse(dir.path / "ind" / "kelpo.stg", "NSTG 1\r\n", stage + "end\r\n");
  open_text_file(h.pc, "ind\\kelpo.stg", stage_file_number);
  Stage reader;
  read_stage_header(h.pc, reader);
  std::int16_t x = 0;
  std::int16_t y = 0;
  // The line of NUL bytes reads as an empty line: NULs are dropped.
  ASSERT_TRUE(read_stage(h.pc, reader, x, y));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 160);
  expect_small_windows();
  EXPECT_FALSE(read_stage(h.pc, reader, x, y));
}

TEST_F(BigFiles, APaletteFileOfAGigabyteReadsOnlyItsColours) {
  write_sparse(dir.path / "palettes" / "kelpo.pal", "JASC-PAL\r\n0100\r\n1\r\n255 128 0\r\n", "");
  load_palette_file(h.pc, "palettes\\kelpo.pal");
  EXPECT_EQ(dac_read(h.pc, 0), (Rgb{63, 32, 0}));
  EXPECT_TRUE(h.pc.files.open.empty());
}

TEST_F(BigFiles, AGigabyteOfNulBytesIsNoPaletteAtAll) {
  write_sparse(dir.path / "palettes" / "kelpo.pal", "", "");
  const auto before = h.pc.dac;
  load_palette_file(h.pc, "palettes\\kelpo.pal");
  EXPECT_EQ(h.pc.dac, before);
}

TEST_F(BigFiles, AnImageFileOfAGigabyteLoadsItsBlockAndNoMore) {
  // Header: data length 8; a 1 x 1 image of colour 7.
  const std::string head{'\xfd', 0, 0, 0, 0, 8, 0, 8, 0, 1, 0, 7, 0, 0, 0};
  write_sparse(dir.path / "tiles" / "olim.bsv", head, "");
  Image image{400, "hero_stand_right"};
  load_image_file(h.pc, "tiles\\olim.bsv", image);
  EXPECT_EQ(image.width(), 1);
  EXPECT_EQ(image.pixel(0, 0), 7);
}

TEST_F(BigFiles, APictureFileOfAGigabyteDrawsFromItsFirstRows) {
  std::string head(1078, '\0');
  head[18] = 4;   // 4 pixels wide
  head[22] = 2;   // 2 rows
  head[54 + 4 * 9 + 2] = '\xff';  // colour 9 is red
  head += std::string{9, 9, 9, 9, 0, 0, 0, 0};  // the bottom row red, the top row black
  write_sparse(dir.path / "tiles" / "kelpon.bmp", head, "");
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  show_picture_file(h.pc, "tiles\\kelpon.bmp", 50, 0);
  EXPECT_EQ(h.pc.framebuffer[1 * screen_width + 50], 9);
  EXPECT_EQ(h.pc.framebuffer[0 * screen_width + 50], 0);
  EXPECT_EQ(dac_read(h.pc, 9), (Rgb{63, 0, 0}));
}

TEST_F(BigFiles, APictureOfTheTallestHeightInAGigabyteFileIsReadChunkByChunk) {
  std::string head(1078, '\0');
  head[18] = 4;
  head[22] = '\xff';  // 32767 rows
  head[23] = 0x7f;
  write_sparse(dir.path / "tiles" / "kelpon.bmp", head, "");
  set_screen_mode(h.pc, ScreenMode::Graphics320x200);
  show_picture_file(h.pc, "tiles\\kelpon.bmp", 50, 0);
  EXPECT_TRUE(h.pc.files.open.empty());
}

}  // namespace
}  // namespace kelpo
