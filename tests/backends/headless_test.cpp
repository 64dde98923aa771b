/*
 * Runs a small scripted program twice on the headless backend and compares its screenshots byte
 * for byte. The script alone supplies the shots and the key that ends the run, so any difference
 * comes from drawing or timing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/pc_fixture.h"

namespace kelpo {
namespace {

using testing::at_read;
using testing::at_tick;
using testing::ScratchDir;
using Kind = ScriptEvent::Kind;

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A little program: a text screen, a graphics screen, a shot of each.
std::string run_once(const std::filesystem::path& shots) {
  ScriptEvent text_shot = at_read(1, Kind::Shot);
  text_shot.file = "text.png";
  ScriptEvent graphics_shot = at_tick(4.5, Kind::Shot);
  graphics_shot.file = "graphics.png";
  HeadlessBackend backend(HeadlessOptions{{text_shot, graphics_shot, at_tick(6, Kind::Key, key_enter)}, shots, {}});
  Platform pc(backend);
  set_text_colour(pc, 15, 4);
  print_text(pc, "kelpo", true);
  read_key(pc);
  set_screen_mode(pc, ScreenMode::Graphics320x200);
  for (int x = 0; x < 320; ++x) set_pixel(pc, x, x % 200, static_cast<std::uint8_t>(x));
  // Enter comes at tick 6, after the graphics shot at 4.5, so both files exist once the loop ends.
  while (read_key(pc).empty()) {
  }
  return bytes_of(shots / "text.png") + bytes_of(shots / "graphics.png");
}

TEST(Headless, SameScriptGivesTheSameShotsByteForByte) {
  ScratchDir first;
  ScratchDir second;
  const std::string a = run_once(first.path);
  // Files that could not be read give empty strings, which would compare equal.
  ASSERT_GT(a.size(), 100U);
  EXPECT_EQ(a, run_once(second.path));
  // Byte 0 of a PNG is not a letter; the name follows it.
  EXPECT_EQ(a.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace kelpo
