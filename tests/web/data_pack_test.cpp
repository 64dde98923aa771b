// The page's data pack: every file comes out under its DOS name with its
// own bytes, and a damaged pack is a device error on kelpo.data, not a game
// that starts with files missing or cut.
#include "backends/web/data_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace kelpo {
namespace {

void add(FileTable& files, const std::string& pack) {
  add_packed_files(files, reinterpret_cast<const std::uint8_t*>(pack.data()), pack.size());
}

std::string held(const FileTable& files, const std::string& key) {
  const auto it = files.in_memory.find(key);
  if (it == files.in_memory.end()) return "(none)";
  return std::string(it->second->begin(), it->second->end());
}

TEST(DataPack, EveryFileUnderItsDosNameWithItsBytes) {
  FileTable files;
  // A file may hold newlines and NULs, and may be empty.
  add(files, std::string("kelpo-pack 1\n3 TILES\\A.BSV\n0 ind\\empty.txt\n4 palettes\\kelpo.pal\n\n") + "a\nb" +
                 std::string("\0\n\x1a" "z", 4));
  EXPECT_EQ(files.in_memory.size(), 3u);
  EXPECT_EQ(held(files, "tiles\\a.bsv"), "a\nb");
  EXPECT_EQ(held(files, "ind\\empty.txt"), "");
  EXPECT_EQ(held(files, "palettes\\kelpo.pal"), std::string("\0\n\x1a" "z", 4));
}

// Whatever the form of a name, its file is held under the key the file
// table gives it, and two forms of one name are the same file.
TEST(DataPack, NamesInAnyFormAreHeldAsTheFileTableHoldsThem) {
  FileTable files;
  add(files, "kelpo-pack 1\n1 Tiles\\A.BSV\n1 palettes/kelpo.pal\n1 \\ind\\\\kelpo.stg\\\n1 readme\n\nabcd");
  FileTable expected;
  for (const char* name : {"Tiles\\A.BSV", "palettes/kelpo.pal", "\\ind\\\\kelpo.stg\\", "readme"}) {
    add_memory_file(expected, name, {});
  }
  ASSERT_EQ(files.in_memory.size(), expected.in_memory.size());
  for (auto a = files.in_memory.begin(), b = expected.in_memory.begin(); a != files.in_memory.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
  }
  EXPECT_EQ(held(files, "ind\\kelpo.stg"), "c");
  EXPECT_THROW(add(files, "kelpo-pack 1\n1 tiles\\a.bsv\n1 TILES/A.BSV\n\nab"), GameError);
}

TEST(DataPack, KeepsFilesAlreadyGivenThatItDoesNotName) {
  FileTable files;
  add_memory_file(files, "ind\\kelpo.stg", {'s'});
  add(files, "kelpo-pack 1\n1 tiles\\a.bsv\n\nx");
  EXPECT_EQ(held(files, "ind\\kelpo.stg"), "s");
  EXPECT_EQ(held(files, "tiles\\a.bsv"), "x");
}

TEST(DataPack, DamagedPacksAreRefusedWhole) {
  const struct {
    const char* what;
    std::string pack;
    const char* why;
  } cases[] = {
      {"no header", "3 tiles\\a.bsv\n\nabc", "has no header"},
      {"another version", "kelpo-pack 2\n\n", "has no header"},
      {"an empty file", "", "has no header"},
      {"list not ended", "kelpo-pack 1\n3 tiles\\a.bsv\n", "is cut short in its list of files"},
      {"bytes cut short", "kelpo-pack 1\n3 tiles\\a.bsv\n1 tiles\\b.bsv\n\nabc", "is cut short in tiles\\b.bsv"},
      {"a size too large for size_t", "kelpo-pack 1\n99999999999999999999999999 tiles\\a.bsv\n\nabc", "has a bad line"},
      {"a size that is not a number", "kelpo-pack 1\n3x tiles\\a.bsv\n\nabc", "has a bad line"},
      {"no name", "kelpo-pack 1\n3 \n\nabc", "has a bad line"},
      {"no size", "kelpo-pack 1\n tiles\\a.bsv\n\nabc", "has a bad line"},
      {"the same name twice", "kelpo-pack 1\n1 tiles\\a.bsv\n1 TILES\\A.BSV\n\nab", "names TILES\\A.BSV twice"},
      {"bytes after the last file", "kelpo-pack 1\n1 tiles\\a.bsv\n\nab", "has bytes after its last file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileTable files;
    add_memory_file(files, "ind\\kelpo.stg", {'s'});
    try {
      add(files, c.pack);
      ADD_FAILURE() << "no error";
    } catch (const GameError& error) {
      EXPECT_EQ(error.code, ErrorCode::DeviceIoError);
      EXPECT_EQ(error.file, "kelpo.data");
      EXPECT_EQ(error.detail, c.why);
    }
    // Nothing of a damaged pack is taken.
    EXPECT_EQ(files.in_memory.size(), 1u);
  }
}

}  // namespace
}  // namespace kelpo
