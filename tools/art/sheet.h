// A contact sheet of the run directory's art: the 24 images, the picture
// file and the 256 palette colours, labelled, as the game shows them.
#pragma once

#include <filesystem>

#include "font.h"
#include "png_io.h"

namespace kelpo::art {

RgbImage contact_sheet(const std::filesystem::path& run, const Font& font);

}  // namespace kelpo::art
