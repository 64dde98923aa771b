// Pictures described in a few lines and drawn by the builder: lettering,
// sprites and tiles, and the landscape of the 256-colour picture.
//
//   size 260 100
//   text "Super kelpo" x=130 y=40 align=center scale=4 ramp=104-111 outline=96 shadow=97   all inside the picture
//   sprite olim x=10 y=60 [scale=2] [mirror=yes]    colour 0 stays see-through
//   tiles decore2 x=0 y=160 columns=11 [rows=1]
//   sky ramp=128-159 [top=0] [bottom=199]
//   sun x=170 y=40 radius=12 ramp=168-175
//   cloud x=40 y=30 width=40 ramp=160-167 [seed=1]
//   ridge ramp=176-183 base=130 height=60 [seed=1] [shape=peaks|hills] [snow=15] [snowline=90]
//   tree x=30 y=160 height=30 leaves=224-231 trunk=40-47
//   stars count=40 colours=9,12,15 [seed=1] [area=x0,y0,x1,y1]   on black only, never beside lettering set before
//   sparkle x=10 y=10 [size=3] colours=15,78      must not touch lettering
//   rect x=0 y=0 width=10 height=10 colour=5
#pragma once

#include <filesystem>

#include "font.h"
#include "pixel_grid.h"

namespace kelpo::art {

struct PictureContext {
  const Font* font = nullptr;
  SpriteLookup sprites;
};

IndexedImage render_picture(const std::filesystem::path& path, const PictureContext& context);

}  // namespace kelpo::art
