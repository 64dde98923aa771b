// Image files (.bsv): a 7-byte header, then the image block the game loads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "indexed_image.h"

namespace kelpo::art {

// The whole file: kind byte FDh, origin 9999h:0000h, data length, block.
std::vector<std::uint8_t> encode_bsv(const IndexedImage& image);
// `name` is used in error messages only.
IndexedImage decode_bsv(const std::vector<std::uint8_t>& bytes, const std::string& name);

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

IndexedImage read_bsv(const std::filesystem::path& path);
void write_bsv(const std::filesystem::path& path, const IndexedImage& image);

}  // namespace kelpo::art
