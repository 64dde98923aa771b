// The sprite roles and the image file loader.
#include "gfx/sprite_set.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "gfx_fixture.h"

namespace kelpo::testing {
namespace {

// Pins the table that ties each data file to its image in SpriteSet, then tests load_image_file
// with files built in memory. image_block makes the image bytes and image_file puts the file
// header in front; the result is written to disk and loaded into an Image of a chosen room. The
// length in the header decides how much is read: bytes after it are ignored, fewer than it are an
// error, and more than the room are refused. Storage is mostly set to 0xAA first, so that each
// byte the loader touched can be told.
struct ExpectedRole {
  const char* file;
  Image SpriteSet::*image;
  int tile;
  int upper_index;
};

// Goes through sprite_roles by index, so the order counts as well as the contents. Adding or
// moving a role means changing this table too.
TEST(SpriteRoles, LoadingOrderFilesStorageAndRooms) {
  const std::array<ExpectedRole, 24> expected{{
      {"merci.bsv", &SpriteSet::thanks_picture, 0, 4600},
      {"bravo.bsv", &SpriteSet::victory_picture, 0, 3600},
      {"titre.bsv", &SpriteSet::title_picture, 0, 21472},
      {"menu.bsv", &SpriteSet::menu_picture, 0, 1539},
      {"perdux.bsv", &SpriteSet::defeat_picture, 0, 4000},
      {"finx.bsv", &SpriteSet::end_picture, 0, 2000},
      {"decore.bsv", nullptr, 1, 400},
      {"decore2.bsv", nullptr, 2, 400},
      {"decore3.bsv", nullptr, 3, 400},
      {"decore4.bsv", nullptr, 4, 400},
      {"decore5.bsv", nullptr, 5, 400},
      {"decore6.bsv", nullptr, 6, 400},
      {"decore7.bsv", nullptr, 7, 400},
      {"decore8.bsv", nullptr, 8, 400},
      {"decore9.bsv", nullptr, 9, 400},
      {"rolim.bsv", &SpriteSet::hero_stand_left, 0, 400},
      {"rolim2.bsv", &SpriteSet::hero_walk_left, 0, 400},
      {"olim.bsv", &SpriteSet::hero_stand_right, 0, 400},
      {"olim2.bsv", &SpriteSet::hero_walk_right, 0, 400},
      {"tolim.bsv", &SpriteSet::hero_air_right, 0, 400},
      {"tolim2.bsv", &SpriteSet::hero_air_left, 0, 400},
      {"solim.bsv", &SpriteSet::hero_jump_right, 0, 400},
      {"solim2.bsv", &SpriteSet::hero_jump_left, 0, 400},
      {"select.bsv", &SpriteSet::menu_cursor, 0, 135},
  }};
  SpriteSet set;
  std::set<const Image*> distinct;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const SpriteRole& role = sprite_roles()[n];
    const ExpectedRole& want = expected[n];
    SCOPED_TRACE(want.file);
    // Compares the text, as the two pointers need not be equal.
    EXPECT_STREQ(role.file, want.file);
    Image& image = sprite_image(set, role);
    // A null member pointer marks a tile, which is looked up by its number in tile_images instead.
    const Image* want_image =
        want.image != nullptr ? &(set.*want.image) : &set.tile_images[static_cast<std::size_t>(want.tile)];
    EXPECT_EQ(&image, want_image);
    // An upper index counts 16-bit elements from 0, so 400 means 401 of them, or 802 bytes.
    EXPECT_EQ(image.storage.size(), 2U * static_cast<std::size_t>(want.upper_index + 1));
    distinct.insert(&image);
  }
  // Two roles sharing an image would overwrite each other's data on loading; 24 different
  // addresses rule that out.
  EXPECT_EQ(distinct.size(), 24U);
}

class LoadImageFile : public GfxTest {
 protected:
  // Storage as it was before the load: a filler that no file writes.
  static Image filled(int upper_index) {
    Image image{upper_index};
    std::fill(image.storage.begin(), image.storage.end(), std::uint8_t{0xAA});
    return image;
  }
  // 4 bytes of image header and 400 pixels, 404 in all. The colours wrap after 255: pixel (16, 12)
  // is 256, stored as 0.
  Bytes block = image_block(20, 20, [](int i, int j) { return static_cast<std::uint8_t>(i + 20 * j); });
};

// The parts of the file header that the loader has to ignore. With the 16-bit length they make up
// its 1 + 2 + 2 + 2 = 7 bytes.
struct Header {
  const char* name;
  std::uint8_t kind;
  int segment;
  int offset;
};

// Test names and messages show the case by its name.
void PrintTo(const Header& c, std::ostream* out) { *out << c.name; }

class LoadImageHeader : public LoadImageFile, public ::testing::WithParamInterface<Header> {};

TEST_P(LoadImageHeader, KindByteAndOriginDoNotChangeTheImage) {
  const Header& h = GetParam();
  write_file("tiles/olim.bsv", image_file(block, static_cast<int>(block.size()), h.kind, h.segment, h.offset));
  Image image{400};
  load_image_file(pc, "tiles\\olim.bsv", image);
  Bytes expected = block;
  // A new Image is all 0 and the loader leaves what follows the data alone, so the 404 bytes are
  // followed by zeros up to 802.
  expected.resize(image.storage.size(), 0);
  EXPECT_EQ(Bytes(image.storage.begin(), image.storage.end()), expected);
  EXPECT_EQ(image.width(), 20);
  EXPECT_EQ(image.height(), 20);
}

INSTANTIATE_TEST_SUITE_P(Headers, LoadImageHeader,
                         ::testing::Values(Header{"Usual", 0xFD, 0x9999, 0}, Header{"AllZero", 0, 0, 0},
                                           Header{"AllOnes", 0xFF, 0xFFFF, 0xFFFF},
                                           Header{"Other", 0x42, 0x1234, 0x5678}),
                         [](const ::testing::TestParamInfo<Header>& info) { return std::string(info.param.name); });

TEST_F(LoadImageFile, BytesAfterTheDataAreNotRead) {
  Bytes file = image_file(block, static_cast<int>(block.size()));
  // The header still says 404, so these 100 bytes lie beyond what it promises, although the room
  // could hold them.
  file.insert(file.end(), 100, 0xEE);
  write_file("tiles/olim.bsv", file);
  Image image = filled(400);
  load_image_file(pc, "tiles\\olim.bsv", image);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), image.storage.begin()));
  // The first byte after the data: a loader reading to the end of the file would have put 0xEE
  // here.
  EXPECT_EQ(image.storage[block.size()], 0xAA);
  EXPECT_EQ(image.storage.back(), 0xAA);
}

TEST_F(LoadImageFile, DataShorterThanItsPixelsLoadsAndLeavesTheRestAlone) {
  // The image header and 10 of the 400 pixels. The file header says 14 as well, so the file is
  // complete and only the image is short.
  const Bytes part(block.begin(), block.begin() + 14);
  write_file("tiles/olim.bsv", image_file(part, static_cast<int>(part.size())));
  Image image = filled(400);
  load_image_file(pc, "tiles\\olim.bsv", image);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), image.storage.begin()));
  EXPECT_EQ(image.storage[14], 0xAA);
  EXPECT_EQ(image.width(), 20);
}

TEST_F(LoadImageFile, UsesTheLowestFreeNumberAndClosesOnlyItsOwnFile) {
  write_file("ind/kelpo.stg", Bytes{'1', '\r', '\n'});
  write_file("tiles/olim.bsv", image_file(block, static_cast<int>(block.size())));
  // Takes number 1 before the load, so the loader has to find another one.
  open_text_file(pc, "ind\\kelpo.stg", 1);
  Image image{400};
  load_image_file(pc, "tiles\\olim.bsv", image);
  EXPECT_EQ(pc.files.open.size(), 1U);
  // Number 1 must still be open afterwards, and the loader's own file closed.
  EXPECT_EQ(pc.files.open.count(1), 1U);
  EXPECT_EQ(image.width(), 20);
}

struct ShortFile {
  const char* name;
  Bytes file;
  std::size_t stored;  // bytes of the data part that reach the storage
};

void PrintTo(const ShortFile& c, std::ostream* out) { *out << c.name; }

class LoadImageShort : public LoadImageFile, public ::testing::WithParamInterface<ShortFile> {};

// Here the file header promises more than the file holds, unlike a short data part with a matching
// length. What was read before the end stays in the storage.
TEST_P(LoadImageShort, StopsWithBadFileModeAfterStoringWhatWasThere) {
  const ShortFile& s = GetParam();
  write_file("tiles/merci.bsv", s.file);
  Image image = filled(400);
  image.role = "thanks_picture";
  try {
    load_image_file(pc, "tiles\\merci.bsv", image);
    FAIL() << "loaded";
  } catch (const GameError& error) {
    EXPECT_EQ(error.message, "Bad file mode");
    EXPECT_EQ(error.file, "tiles\\merci.bsv");
    // The detail must begin with the role given above; the rest of it is left open.
    EXPECT_EQ(error.detail.rfind("thanks_picture: ", 0), 0U) << error.detail;
  }
  EXPECT_TRUE(pc.files.open.empty());
  // Skips the 7 header bytes, or the whole file when it is shorter, so the start never passes the
  // end.
  const Bytes data(s.file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(s.file.size(), 7)),
                   s.file.end());
  // Checks the number in the table against the file before it is used as an offset into the
  // storage.
  ASSERT_EQ(data.size(), s.stored);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.storage.begin()));
  EXPECT_TRUE(std::all_of(image.storage.begin() + static_cast<std::ptrdiff_t>(s.stored), image.storage.end(),
                          [](std::uint8_t b) { return b == 0xAA; }));
}

// Takes its own copy, so that full_file stays whole for the next case.
Bytes truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The length 404 is 4 bytes of image header and 20 * 20 pixels; the cuts below change the file but
// not this promise.
const Bytes full_file = image_file(image_block(20, 20, [](int i, int) { return static_cast<std::uint8_t>(i); }), 404);

// The cuts fall inside the file header, right after it, halfway through the data (202 of 404) and
// one byte before its end.
INSTANTIATE_TEST_SUITE_P(Files, LoadImageShort,
                         ::testing::Values(ShortFile{"Empty", {}, 0}, ShortFile{"SixBytes", truncated(full_file, 6), 0},
                                           ShortFile{"HeaderOnly", truncated(full_file, 7), 0},
                                           ShortFile{"HalfTheData", truncated(full_file, 7 + 202), 202},
                                           ShortFile{"OneByteShort", truncated(full_file, 7 + 403), 403}),
                         [](const ::testing::TestParamInfo<ShortFile>& info) { return std::string(info.param.name); });

// With a promised length of 0 nothing is missing, so this loads without error and leaves the old
// image in place.
TEST_F(LoadImageFile, EmptyDataPartIsNoError) {
  write_file("tiles/olim.bsv", image_file({}, 0));
  Image image = filled(400);
  load_image_file(pc, "tiles\\olim.bsv", image);
  EXPECT_EQ(image.storage[0], 0xAA);
  EXPECT_TRUE(pc.files.open.empty());
}

struct RoomCase {
  const char* name;
  int upper_index;
  int length;
  // When false, the load must throw and leave the storage untouched.
  bool fits;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }

class LoadImageRoom : public LoadImageFile, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(LoadImageRoom, DataLongerThanTheRoomIsRefusedBeforeAnythingIsWritten) {
  const RoomCase& c = GetParam();
  const Bytes data(static_cast<std::size_t>(c.length), 0x5C);
  write_file("tiles/select.bsv", image_file(data, c.length));
  Image image = filled(c.upper_index);
  const std::size_t room = image.storage.size();
  if (c.fits) {
    load_image_file(pc, "tiles\\select.bsv", image);
    // Loading fills the room but never resizes it, even when the data fits exactly.
    EXPECT_EQ(image.storage.size(), room);
    EXPECT_EQ(image.storage[static_cast<std::size_t>(c.length) - 1], 0x5C);
    EXPECT_TRUE(pc.files.open.empty());
    return;
  }
  try {
    load_image_file(pc, "tiles\\select.bsv", image);
    FAIL() << "loaded";
  } catch (const GameError& error) {
    EXPECT_EQ(error.message,
              "Image too large (" + std::to_string(c.length) + " bytes, room " + std::to_string(room) + " bytes)");
    EXPECT_EQ(error.file, "tiles\\select.bsv");
  }
  EXPECT_EQ(image.storage.size(), room);
  // The length is compared with the room before reading, so not even the part that would have
  // fitted is stored.
  EXPECT_TRUE(std::all_of(image.storage.begin(), image.storage.end(), [](std::uint8_t b) { return b == 0xAA; }));
  EXPECT_TRUE(pc.files.open.empty());
}

// 2 * (135 + 1) = 272 bytes just fit and 273 do not; 2 * (400 + 1) = 802 likewise. 65535 is the
// largest length a 16-bit field can hold.
INSTANTIATE_TEST_SUITE_P(Rooms, LoadImageRoom,
                         ::testing::Values(RoomCase{"CursorExactlyFull", 135, 272, true},
                                           RoomCase{"CursorOneByteOver", 135, 273, false},
                                           RoomCase{"TileExactlyFull", 400, 802, true},
                                           RoomCase{"TileFarOver", 400, 65535, false}),
                         [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelpo::testing
