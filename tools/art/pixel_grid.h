// Sprite sources as text: one character per pixel through a legend.
//
//   # a comment
//   colours hero.colours     legend lines kept in another file
//   colour o 89              character o is palette index 89
//   grid                     then one line per pixel row, to the end
//   ..oo..
//
// or, instead of a legend and a grid, "mirror NAME": the left-right mirror
// of another sprite, so that a pose facing left always matches its twin.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "indexed_image.h"

namespace kelpo::art {

using SpriteLookup = std::function<IndexedImage(const std::string& name)>;

IndexedImage read_pixel_grid(const std::filesystem::path& path, const SpriteLookup& lookup);

}  // namespace kelpo::art
