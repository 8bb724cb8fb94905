/*
 * Turns an icon from a PE image or a .ico file into RGBA pixels of the requested size. Both
 * sources take the same path: ReadIconDirectory parses the entries, BestEntry picks one, its bytes
 * are found by resource id or by file offset, and FinishExtract decodes and scales them. U16 and
 * U32 do not check bounds, so Has must cover a range before they read from it. ReadIconDirectory
 * leaves the last error to its caller, while the decoder sets its own.
 */
#include "platform/icon.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ce {
namespace {

constexpr int kMaxIconSide = 256;

// Little-endian whatever the host's byte order: the bytes 28 00 (hex) give 40.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t off) {
  return std::uint16_t(b[off] | b[off + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t off) {
  return U16(b, off) | std::uint32_t(U16(b, off + 2)) << 16;
}
bool Has(std::span<const std::uint8_t> b, std::uint64_t off, std::uint64_t count) {
  // Subtracting after the first test avoids a sum that could wrap. With 40 bytes, offset 38 and
  // count 4, the test is 4 <= 2 and fails.
  return off <= b.size() && count <= b.size() - off;
}

template <typename T>
std::optional<T> Fail(DWORD code) {
  SetLastError(code);
  return std::nullopt;
}

// The parts of GRPICONDIRENTRY / ICONDIRENTRY the choice is made on.
struct IconEntry {
  int width = 0;
  int bits = 0;
  std::uint32_t locator = 0;  // RT_ICON id in a group, file offset in a .ico
  std::uint32_t bytes = 0;
};

// GRPICONDIR / ICONDIR: reserved 0, type 1, count, then entries of
// `entry_size` bytes (14 in a resource, 16 in a file).
std::optional<std::vector<IconEntry>> ReadIconDirectory(std::span<const std::uint8_t> b,
                                                        std::size_t entry_size) {
  if (!Has(b, 0, 6) || U16(b, 0) != 0 || U16(b, 2) != 1) return std::nullopt;
  const std::size_t count = U16(b, 4);
  // An empty directory is refused here because BestEntry starts from the first entry without
  // checking that there is one.
  if (count == 0 || !Has(b, 6, std::uint64_t{count} * entry_size)) return std::nullopt;
  std::vector<IconEntry> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * entry_size;
    IconEntry e;
    // One byte cannot hold 256, so the format writes that width as 0.
    e.width = b[at] == 0 ? 256 : b[at];
    e.bits = U16(b, at + 6);
    // Some directories leave the depth at 0; it is then derived from the colour count: 2 colours
    // give 1 bit, 16 give 4, and more, or a count of 0, give 8.
    if (e.bits == 0) e.bits = b[at + 2] == 0 ? 8 : b[at + 2] <= 2 ? 1 : b[at + 2] <= 16 ? 4 : 8;
    e.bytes = U32(b, at + 8);
    // The two layouts differ only in this last field: a 2-byte resource id in 14-byte entries, a
    // 4-byte file offset in 16-byte ones.
    e.locator = entry_size == 14 ? U16(b, at + 12) : U32(b, at + 12);
    out.push_back(e);
  }
  return out;
}

// Closest size first; among equal sizes, the deeper colour.
const IconEntry& BestEntry(const std::vector<IconEntry>& entries, int size) {
  // The result refers into `entries`, which must be non-empty and outlive it.
  const IconEntry* best = &entries.front();
  for (const IconEntry& e : entries) {
    const int d = std::abs(e.width - size), bd = std::abs(best->width - size);
    // For size 32, widths 16 and 48 are equally far, so the deeper one wins; if the depths match
    // too, the earlier entry stays.
    if (d < bd || (d == bd && e.bits > best->bits)) best = &e;
  }
  return *best;
}

IconImage Scale(const IconImage& in, int size) {
  if (in.width == size && in.height == size) return in;
  IconImage out{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Nearest-neighbour sampling, rounded down: from 48 to 16 pixels, column 5 reads column 5 *
      // 48 / 16 = 15. As x is below size, the source index stays below the width. An image that is
      // not square is stretched to a square.
      const std::size_t sx = std::size_t(x) * in.width / size,
                        sy = std::size_t(y) * in.height / size;
      const std::size_t from = (sy * in.width + sx) * 4, to = (std::size_t(y) * size + x) * 4;
      for (int c = 0; c < 4; ++c) out.rgba[to + c] = in.rgba[from + c];
    }
  }
  return out;
}

bool IsPng(std::span<const std::uint8_t> b) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return Has(b, 0, 8) && std::equal(kSig, kSig + 8, b.begin());
}

std::optional<IconImage> FinishExtract(std::span<const std::uint8_t> dib, int size) {
  std::optional<IconImage> image = DecodeIconDib(dib);
  if (!image) return std::nullopt;
  return Scale(*image, size);
}

}  // namespace

std::optional<IconImage> DecodeIconDib(std::span<const std::uint8_t> b) {
  if (IsPng(b)) return Fail<IconImage>(ERROR_NOT_SUPPORTED);
  if (!Has(b, 0, 40)) return Fail<IconImage>(ERROR_INVALID_DATA);
  const std::uint32_t header = U32(b, 0);
  const auto width = std::int32_t(U32(b, 4));
  const auto full_height = std::int32_t(U32(b, 8));
  const int bits = U16(b, 14);
  const std::uint32_t compression = U32(b, 16);
  const std::uint32_t colours_used = U32(b, 32);
  // The stored height counts colour and mask rows together, so 64 means a 32-row icon. A negative
  // height, which marks a top-down DIB, fails the range check below.
  const int height = full_height / 2;
  if (header < 40 || width < 1 || width > kMaxIconSide || height < 1 || height > kMaxIconSide)
    return Fail<IconImage>(ERROR_INVALID_DATA);
  if (compression != 0) return Fail<IconImage>(ERROR_NOT_SUPPORTED);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Fail<IconImage>(ERROR_INVALID_DATA);
  // Without a stated count, a paletted image has the full 2^bits colours and a 24- or 32-bit one
  // has none. A count stated for those depths still moves the pixels further on.
  const std::uint64_t palette_size = colours_used ? colours_used : bits <= 8 ? 1u << bits : 0;
  if (palette_size > 256) return Fail<IconImage>(ERROR_INVALID_DATA);
  const std::uint64_t palette_at = header;
  const std::uint64_t xor_at = palette_at + 4 * palette_size;
  // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, and (68 + 31) / 32 * 4 = 12
  // bytes.
  const std::uint64_t xor_stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
  const std::uint64_t and_stride = (std::uint64_t(width) + 31) / 32 * 4;
  const std::uint64_t and_at = xor_at + xor_stride * height;
  // Covers the palette as well, since it lies before xor_at. The offsets are 64-bit, so a huge
  // header size fails here instead of wrapping.
  if (!Has(b, xor_at, xor_stride * height)) return Fail<IconImage>(ERROR_INVALID_DATA);
  // 32-bpp images carry alpha and may leave the AND mask out.
  const bool has_mask = Has(b, and_at, and_stride * height);
  if (!has_mask && bits != 32) return Fail<IconImage>(ERROR_INVALID_DATA);

  // A 32-bit image whose alpha bytes are all 0 would come out invisible, so it counts as having no
  // alpha: the mask decides if there is one, else the pixels are opaque.
  bool uses_alpha = false;
  if (bits == 32) {
    for (std::uint64_t i = 0; i < std::uint64_t(width) * height && !uses_alpha; ++i)
      uses_alpha = b[xor_at + (i / width) * xor_stride + (i % width) * 4 + 3] != 0;
  }
  IconImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    const std::uint64_t row = std::uint64_t(height - 1 - y);  // bottom-up
    const std::size_t px = xor_at + row * xor_stride;
    for (int x = 0; x < width; ++x) {
      std::uint8_t r = 0, g = 0, bl = 0, a = 255;
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        // The leftmost pixel sits in the high bits. At 4 bits, pixel 3 starts at bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, the low half.
        const unsigned index = (b[px + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index beyond a short palette keeps the black set above instead of reading pixel data
        // as a colour.
        if (index < palette_size) {
          const std::size_t c = palette_at + std::size_t{4} * index;
          bl = b[c], g = b[c + 1], r = b[c + 2];
        }
      } else {
        const std::size_t c = px + std::size_t(x) * (bits / 8);
        bl = b[c], g = b[c + 1], r = b[c + 2];
        if (uses_alpha) a = b[c + 3];
      }
      if (!uses_alpha && has_mask && (b[and_at + row * and_stride + x / 8] & (0x80 >> (x % 8))))
        a = 0;
      std::uint8_t* o = &out.rgba[(std::size_t(y) * width + x) * 4];
      if (a == 0) r = g = bl = 0;
      o[0] = r, o[1] = g, o[2] = bl, o[3] = a;
    }
  }
  return out;
}

int CountIconGroups(const PeImage& image) {
  return int(image.ResourcesOfType(RT_GROUP_ICON).size());
}

int CountIconGroups(std::span<const std::uint8_t> file) {
  const std::optional<PeImage> image = PeImage::Parse(file);
  // 0 stands both for a file that does not parse and for one without icon groups.
  return image ? CountIconGroups(*image) : 0;
}

std::optional<IconImage> ExtractIcon(const PeImage& image, int index, int size) {
  if (size != 16 && size != 32) return Fail<IconImage>(ERROR_INVALID_PARAMETER);
  const std::vector<const PeResource*> groups = image.ResourcesOfType(RT_GROUP_ICON);
  if (index < 0 || std::size_t(index) >= groups.size())
    return Fail<IconImage>(ERROR_RESOURCE_TYPE_NOT_FOUND);
  const PeResource& group = *groups[std::size_t(index)];
  const auto dir = image.ResourceData(group);
  if (!dir) return Fail<IconImage>(ERROR_INVALID_DATA);
  const auto entries = ReadIconDirectory(*dir, 14);
  if (!entries) return Fail<IconImage>(ERROR_INVALID_DATA);
  const IconEntry& best = BestEntry(*entries, size);
  // The image of the group's language when there is one, else any.
  const PeResource* icon = nullptr;
  for (const PeResource* r : image.ResourcesOfType(RT_ICON)) {
    if (!r->name.is_id || r->name.id != best.locator) continue;
    // The first icon with the right id is taken, then replaced only by one in the group's
    // language; once that is found, later ones do not displace it.
    if (!icon || (r->language == group.language && icon->language != group.language)) icon = r;
  }
  if (!icon) return Fail<IconImage>(ERROR_RESOURCE_DATA_NOT_FOUND);
  const auto dib = image.ResourceData(*icon);
  if (!dib) return Fail<IconImage>(ERROR_INVALID_DATA);
  return FinishExtract(*dib, size);
}

std::optional<IconImage> ExtractIcon(std::span<const std::uint8_t> file, int index, int size) {
  const std::optional<PeImage> image = PeImage::Parse(file);
  if (!image) return Fail<IconImage>(ERROR_BAD_EXE_FORMAT);
  return ExtractIcon(*image, index, size);
}

std::optional<IconImage> ExtractIconFromIco(std::span<const std::uint8_t> ico, int size) {
  if (size != 16 && size != 32) return Fail<IconImage>(ERROR_INVALID_PARAMETER);
  const auto entries = ReadIconDirectory(ico, 16);
  if (!entries) return Fail<IconImage>(ERROR_INVALID_DATA);
  const IconEntry& best = BestEntry(*entries, size);
  // Offset and size come straight from the file, and subspan does not check them itself.
  if (!Has(ico, best.locator, best.bytes)) return Fail<IconImage>(ERROR_INVALID_DATA);
  return FinishExtract(ico.subspan(best.locator, best.bytes), size);
}

}  // namespace ce
