// The pixel font compiled into the tools, for the labels of contact sheets.
#pragma once

namespace kelpo::art {

const char* builtin_font_text();

}  // namespace kelpo::art
