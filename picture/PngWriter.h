// PNG files of the plot picture, written with zlib (no Qt): the pixels
// exactly, as an indexed image (a palette, and 1, 2, 4 or 8 bits per pixel:
// the fewest that hold it) when they have at most 256 colours, else as RGB,
// 8 bits per channel. Compressed for speed (zlib level 1, filters that suit
// a picture of flat areas and thin lines), as the picture of every run is
// saved: the plot's few colours in 4 bits are half the data to compress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The PNG of width x height pixels (0xffRRGGBB or 0x00RRGGBB: the top byte
// is ignored), row by row without padding.
std::string EncodePng(const uint32_t* pixels, int width, int height);

// Writes EncodePng(...) to file through a temporary file beside it
// (WriteFileReplacing, without waiting for the disk), so that a full disk
// is an error, never an empty picture; false with the message in error.
bool SavePixelsPng(const uint32_t* pixels, int width, int height, const std::filesystem::path& file,
                   std::string& error);
