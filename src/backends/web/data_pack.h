// The game's data as the page fetches it: one file that holds every file of
// the data set, so that the program reads its sprites from memory.
//   "kelpo-pack 1\n", then a line "SIZE DOS-NAME\n" for each file, an empty
//   line, then the files' bytes one after another in the order named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace kelpo {

// Holds each file of the pack in files.in_memory; throws GameError (a device
// error on kelpo.data) on a pack that is cut short, has no such header or names a file twice.
void add_packed_files(FileTable& files, const std::uint8_t* bytes, std::size_t size);

}  // namespace kelpo
