// Icons of PE images (RT_GROUP_ICON / RT_ICON) and of .ico files, decoded to
// RGBA. Images are BITMAPINFOHEADER DIBs of 1, 4, 8, 24 or 32 bits per pixel
// with an AND mask; PNG-compressed images are reported as unsupported.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/error.h"
#include "platform/pe_image.h"

namespace ce {

struct IconImage {
  int width = 0;
  int height = 0;
  // width*height RGBA bytes, top row first; transparent pixels are (0,0,0,0).
  std::vector<std::uint8_t> rgba;
};

// Number of icon groups in the image, as ExtractIcon with index -1 counts them.
int CountIconGroups(const PeImage& image);
int CountIconGroups(std::span<const std::uint8_t> file);

// Group `index` (in resource-directory order), the entry closest to `size`
// (16 or 32; deeper colour breaks ties), decoded and scaled to size x size
// when no entry has that size. Nothing and the last error set on failure:
// ERROR_BAD_EXE_FORMAT (not a PE image), ERROR_RESOURCE_TYPE_NOT_FOUND (no
// such group), ERROR_INVALID_DATA (malformed), ERROR_NOT_SUPPORTED (PNG),
// ERROR_INVALID_PARAMETER (size other than 16 or 32).
std::optional<IconImage> ExtractIcon(std::span<const std::uint8_t> file, int index, int size);
std::optional<IconImage> ExtractIcon(const PeImage& image, int index, int size);

// The best entry of a .ico file for `size`, with the same rules.
std::optional<IconImage> ExtractIconFromIco(std::span<const std::uint8_t> ico, int size);

// One RT_ICON / .ico image: a DIB whose height counts XOR and AND rows.
std::optional<IconImage> DecodeIconDib(std::span<const std::uint8_t> dib);

}  // namespace ce
