/*
 * Builds PE32 images, version blocks and .ico files byte by byte in little-endian buffers. For an
 * image, the recipe's versions and icons first become data blobs plus a type/name/language tree;
 * the .rsrc section is then laid out from that plan, and the headers are written last, from sizes
 * known by then. The order matters because resource data entries hold mapped addresses, which
 * depend on the size of .text. Version blobs come first in the plan, so blob i belongs to
 * versions[i], and the reported layout relies on that.
 */
#include "sample/pe_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/text.h"

namespace kvgen {
namespace {

using Buffer = std::vector<std::uint8_t>;

// File offsets are rounded to this and mapped addresses to kSectionAlignment, so a section has two
// separate positions: with the default .text, .rsrc starts at 0x400 in the file and at 0x2000 in
// memory.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kPeHeaderOffset = 0x80;
constexpr std::uint32_t kOptionalHeaderSize = 224;  // PE32 with 16 data directories
constexpr std::uint16_t kSubsystemWindowsCeGui = 9;
constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;

// Works for any non-zero a, not just powers of two; an exact multiple, 0 included, stays as it is.
// AlignUp(5, 4) is (5 + 3) / 4 * 4 = 8.
std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

void Put16(Buffer& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Buffer& b, std::uint32_t v) {
  Put16(b, std::uint16_t(v));
  Put16(b, std::uint16_t(v >> 16));
}
// Overwrites bytes that must already exist. Unlike Put16 it does not grow the buffer, so the field
// has to be reserved or the buffer resized first.
void Set16(Buffer& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Set32(Buffer& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, std::uint16_t(v));
  Set16(b, at + 2, std::uint16_t(v >> 16));
}
void PadTo4(Buffer& b) { b.resize(AlignUp(b.size(), 4), 0); }
void Append(Buffer& b, const Buffer& more) { b.insert(b.end(), more.begin(), more.end()); }

// ---- version block -------------------------------------------------------

// One node of the version tree; its bytes end without trailing padding,
// each child is aligned to 4 within its parent.
Buffer VersionNode(std::wstring_view key, std::uint16_t type, const Buffer& value,
                   std::uint16_t value_length, const std::vector<Buffer>& children) {
  // Placeholder for the node's total length, which is known only once the value and the children
  // are in.
  Buffer b;
  Put16(b, 0);
  Put16(b, value_length);
  Put16(b, type);
  Append(b, ce::WideToUtf16Le(key, true));
  PadTo4(b);
  Append(b, value);
  // Padding goes in before a child, so it counts towards the parent's length but not towards that
  // of the preceding sibling. As the child starts at a multiple of 4, the alignment inside its own
  // buffer still holds within the parent.
  for (const Buffer& child : children) {
    PadTo4(b);
    Append(b, child);
  }
  // The length field has 16 bits. The check also covers value lengths that callers cut to 16 bits,
  // since a value that long makes its own node too large.
  if (b.size() > 0xFFFF) throw std::invalid_argument("version block exceeds 64 KB");
  Set16(b, 0, std::uint16_t(b.size()));
  return b;
}

// A value encoded in 8 bytes is recorded with length 4, or 8 when length_in_bytes is set; the
// stored text is the same. An empty value returns early so that the node holds no value bytes at
// all.
Buffer StringNode(const VersionString& s, bool length_in_bytes) {
  if (s.value.empty()) return VersionNode(s.key, 1, {}, 0, {});
  const Buffer value = ce::WideToUtf16Le(s.value, true);
  const std::size_t chars = value.size() / 2;
  return VersionNode(s.key, 1, value, std::uint16_t(length_in_bytes ? value.size() : chars), {});
}

Buffer StringFileInfoNode(const VersionResource& v) {
  std::vector<Buffer> tables;
  for (const auto& t : v.string_tables) {
    std::vector<Buffer> strings;
    for (const auto& s : t.strings)
      strings.push_back(StringNode(s, v.string_value_length_in_bytes));
    tables.push_back(VersionNode(t.key, 1, {}, 0, strings));
  }
  return VersionNode(L"StringFileInfo", 1, {}, 0, tables);
}

// Packs each translation as language, then code page, 4 bytes a pair. The node has type 0
// (binary), so its length counts bytes; an empty list still gives a Translation node, with length
// 0.
Buffer VarFileInfoNode(const VersionResource& v) {
  Buffer value;
  for (const auto& t : v.translations) {
    Put16(value, t.language);
    Put16(value, t.code_page);
  }
  const Buffer var = VersionNode(L"Translation", 0, value, std::uint16_t(value.size()), {});
  return VersionNode(L"VarFileInfo", 1, {}, 0, {var});
}

// Writes 13 fields of 4 bytes, 52 bytes in all, in the order VS_FIXEDFILEINFO prescribes. Versions
// are split into two halves: {1, 2, 3, 4} becomes 0x00010002 and then 0x00030004.
Buffer FixedFileInfo(const VersionResource& v) {
  Buffer b;
  auto ms = [](const std::uint16_t* q) { return std::uint32_t(q[0]) << 16 | q[1]; };
  auto ls = [](const std::uint16_t* q) { return std::uint32_t(q[2]) << 16 | q[3]; };
  Put32(b, 0xFEEF04BD);
  Put32(b, 0x00010000);
  Put32(b, ms(v.file_version));
  Put32(b, ls(v.file_version));
  Put32(b, ms(v.product_version));
  Put32(b, ls(v.product_version));
  Put32(b, v.file_flags_mask);
  Put32(b, v.file_flags);
  Put32(b, v.file_os);
  Put32(b, v.file_type);
  Put32(b, v.file_subtype);
  Put32(b, std::uint32_t(v.file_date >> 32));
  Put32(b, std::uint32_t(v.file_date));
  return b;
}

// ---- icons -----------------------------------------------------------------

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

Rgba FromColour(std::uint32_t c) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255};
}

// Expects x and y from 0 to size - 1. In a checker, pixel (5, 0) lies in square 1 + 0, which is
// odd, and so gets the complement. A framed icon of size 16 is opaque from 2 to 13 both ways; at
// size 4 or less it is wholly transparent.
Rgba PixelAt(const IconGroup& g, int size, int x, int y) {
  switch (g.pattern) {
    case IconPattern::kSolid:
      return FromColour(g.colour);
    case IconPattern::kChecker:
      return FromColour(((x / 4 + y / 4) % 2 == 0) ? g.colour : (g.colour ^ 0xFFFFFF));
    case IconPattern::kFramed:
      if (x < 2 || y < 2 || x >= size - 2 || y >= size - 2) return {};
      return FromColour(g.colour);
  }
  return {};
}

// Sides stop at 256 because icon directories store them in one byte, where 0 stands for 256. It
// must run before IconDib, whose palette and index code handles just these depths.
void CheckIconGroup(const IconGroup& g) {
  if (g.bits_per_pixel != 4 && g.bits_per_pixel != 8 && g.bits_per_pixel != 32)
    throw std::invalid_argument("icon bits per pixel must be 4, 8 or 32");
  for (int size : g.sizes) {
    if (size < 1 || size > 256) throw std::invalid_argument("icon size must be 1 to 256");
  }
}

// The palette of 4- and 8-bpp images: black (for transparent pixels), the
// colour and its complement; the rest stays black.
std::vector<Rgba> Palette(const IconGroup& g) {
  // Entries carry alpha 255 so that they compare equal to the opaque pixels of PixelAt. A pattern
  // that draws a further colour needs an entry here too, or the search in IconDib finds no index
  // for it.
  std::vector<Rgba> pal(g.bits_per_pixel == 4 ? 16 : 256, Rgba{0, 0, 0, 255});
  pal[1] = FromColour(g.colour);
  pal[2] = FromColour(g.colour ^ 0xFFFFFF);
  return pal;
}

// A BITMAPINFOHEADER DIB with XOR and AND masks, rows bottom-up.
Buffer IconDib(const IconGroup& g, int size) {
  const int bpp = g.bits_per_pixel;
  // Rows of both masks are padded to 32 bits. At size 16 and 4 bpp, a colour row is 64 bits or 8
  // bytes, and a mask row grows from 16 to 32 bits, 4 bytes.
  const std::size_t xor_stride = AlignUp(std::size_t(size) * bpp, 32) / 8;
  const std::size_t and_stride = AlignUp(std::size_t(size), 32) / 8;
  Buffer b;
  Put32(b, 40);
  Put32(b, std::uint32_t(size));
  // The height is doubled because in icons it covers the colour rows and the AND mask rows
  // together.
  Put32(b, std::uint32_t(size * 2));
  Put16(b, 1);
  Put16(b, std::uint16_t(bpp));
  Put32(b, 0);
  Put32(b, std::uint32_t((xor_stride + and_stride) * size));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  std::vector<Rgba> pal;
  if (bpp <= 8) {
    pal = Palette(g);
    for (const Rgba& c : pal) {
      b.push_back(c.b);
      b.push_back(c.g);
      b.push_back(c.r);
      b.push_back(0);
    }
  }
  const std::size_t xor_at = b.size();
  // Everything starts at zero, which means opaque in the AND mask. The loop therefore sets bits
  // just for transparent pixels and can OR 4-bit indexes into place.
  b.resize(xor_at + (xor_stride + and_stride) * size, 0);
  const std::size_t and_at = xor_at + xor_stride * size;
  for (int y = 0; y < size; ++y) {
    // The top row of the picture, y = 0, goes to the last row stored.
    const std::size_t row = size - 1 - y;
    for (int x = 0; x < size; ++x) {
      const Rgba p = PixelAt(g, size, x, y);
      // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the row.
      // This is done for 32 bpp as well, in addition to the alpha byte.
      if (p.a == 0) b[and_at + row * and_stride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
      std::uint8_t* px = &b[xor_at + row * xor_stride];
      if (bpp == 32) {
        px += std::size_t(x) * 4;
        px[0] = p.b;
        px[1] = p.g;
        px[2] = p.r;
        px[3] = p.a;
        continue;
      }
      // The search skips entry 0, which is kept for transparent pixels, so an opaque black pixel
      // still gets index 1 or 2.
      const std::uint8_t index =
          p.a == 0 ? 0 : std::uint8_t(std::find(pal.begin() + 1, pal.end(), p) - pal.begin());
      if (bpp == 8) {
        px[x] = index;
      } else {
        // Two pixels share a byte, the left one in the high half: x = 5 goes to the low half of
        // byte 2.
        px[x / 2] |= std::uint8_t((x % 2 == 0) ? index << 4 : index);
      }
    }
  }
  return b;
}

// The fields icon directories share (GRPICONDIRENTRY and ICONDIRENTRY up
// to the byte count).
void PutIconEntryHead(Buffer& b, const IconGroup& g, int size, std::size_t bytes) {
  // These fields take 12 bytes. The caller must complete the entry at once: a group directory adds
  // a 2-byte image id, an .ico file a 4-byte file offset.
  b.push_back(std::uint8_t(size == 256 ? 0 : size));
  b.push_back(std::uint8_t(size == 256 ? 0 : size));
  b.push_back(std::uint8_t(g.bits_per_pixel == 4 ? 16 : 0));
  b.push_back(0);
  Put16(b, 1);
  Put16(b, std::uint16_t(g.bits_per_pixel));
  Put32(b, std::uint32_t(bytes));
}

// ---- resource section ------------------------------------------------------

struct Leaf {
  std::size_t blob = 0;  // index into the blobs
};
// type -> name id -> language -> leaf, all in ascending order as loaders expect.
using ResourceTree =
    std::map<std::uint16_t, std::map<std::uint16_t, std::map<std::uint16_t, Leaf>>>;

struct ResourcePlan {
  ResourceTree tree;
  std::vector<Buffer> blobs;  // version blocks first, in recipe order
};

// Takes over the data and files its blob index in the tree. The index is read before the push, so
// it is the position the data is about to get. A repeated type, name and language throws instead
// of replacing the earlier resource.
void AddLeaf(ResourcePlan& plan, std::uint16_t type, std::uint16_t name, std::uint16_t lang,
             Buffer data) {
  auto& langs = plan.tree[type][name];
  if (langs.count(lang)) throw std::invalid_argument("duplicate resource type/name/language");
  langs[lang] = Leaf{plan.blobs.size()};
  plan.blobs.push_back(std::move(data));
}

ResourcePlan PlanResources(const PeRecipe& recipe) {
  ResourcePlan plan;
  for (const auto& v : recipe.versions)
    AddLeaf(plan, kRtVersion, v.resource_id, v.language, BuildVersionBlock(v));
  // Image ids run on across groups, so images of different groups do not collide. Each group
  // directory refers to its images by these ids.
  std::uint16_t next_icon = 1;
  for (const auto& g : recipe.icons) {
    CheckIconGroup(g);
    Buffer dir;
    Put16(dir, 0);
    Put16(dir, 1);
    Put16(dir, std::uint16_t(g.sizes.size()));
    for (int size : g.sizes) {
      Buffer dib = IconDib(g, size);
      PutIconEntryHead(dir, g, size, dib.size());
      Put16(dir, next_icon);
      AddLeaf(plan, kRtIcon, next_icon++, g.language, std::move(dib));
    }
    AddLeaf(plan, kRtGroupIcon, g.group_id, g.language, std::move(dir));
  }
  return plan;
}

struct BuiltResources {
  Buffer bytes;
  std::vector<std::size_t> blob_offsets;  // within the section
};

// Directories, data entries, the caller's padding, then the data, each
// blob at a multiple of 4 from the start of the data.
BuiltResources BuildResourceSection(const ResourcePlan& plan, std::uint32_t section_rva,
                                    std::size_t padding, std::uint8_t fill) {
  // A directory takes 16 bytes plus 8 per entry, and each leaf has a 16-byte data entry. A single
  // version resource needs three directories of 24 bytes, so its data entry is at 72 and its data
  // at 88 plus the padding.
  std::size_t dir_size = 16 + 8 * plan.tree.size();
  std::size_t leaves = 0;
  for (const auto& [type, names] : plan.tree) {
    dir_size += 16 + 8 * names.size();
    for (const auto& [name, langs] : names) {
      dir_size += 16 + 8 * langs.size();
      leaves += langs.size();
    }
  }
  const std::size_t entries_at = dir_size;
  const std::size_t data_at = entries_at + 16 * leaves + padding;
  BuiltResources out;
  std::size_t cursor = data_at;
  for (const Buffer& blob : plan.blobs) {
    // Aligned from data_at and not from the section start, so padding of any size moves all blobs
    // by exactly that amount. PaddingForVersionKeyAt depends on this.
    cursor = data_at + AlignUp(cursor - data_at, 4);
    out.blob_offsets.push_back(cursor);
    cursor += blob.size();
  }
  Buffer& b = out.bytes;
  b.assign(cursor, 0);
  std::fill(b.begin() + std::ptrdiff_t(data_at - padding), b.begin() + std::ptrdiff_t(data_at),
            fill);
  for (std::size_t i = 0; i < plan.blobs.size(); ++i)
    std::copy(plan.blobs[i].begin(), plan.blobs[i].end(),
              b.begin() + std::ptrdiff_t(out.blob_offsets[i]));

  // Directories are laid out breadth first: root, type directories, name directories.
  auto put_dir = [&](std::size_t at, std::size_t count) {
    Set16(b, at + 14, std::uint16_t(count));  // all entries are ids
  };
  // The type directories follow the root, and the name directories follow the last type directory.
  // This second walk must advance by the same sizes as the counting above, or directories would
  // run into the data entries.
  std::size_t next_dir = 16 + 8 * plan.tree.size();
  std::size_t next_entry = entries_at;
  put_dir(0, plan.tree.size());
  std::size_t root_slot = 16;
  std::vector<std::pair<std::size_t, const std::map<std::uint16_t, std::map<std::uint16_t, Leaf>>*>>
      type_dirs;
  for (const auto& [type, names] : plan.tree) {
    Set32(b, root_slot, type);
    // The high bit marks an offset that leads to another directory; language entries leave it
    // clear because they lead to a data entry. Both kinds of offset count from the section start.
    Set32(b, root_slot + 4, 0x80000000u | std::uint32_t(next_dir));
    type_dirs.emplace_back(next_dir, &names);
    next_dir += 16 + 8 * names.size();
    root_slot += 8;
  }
  for (const auto& [at, names] : type_dirs) {
    put_dir(at, names->size());
    std::size_t slot = at + 16;
    for (const auto& [name, langs] : *names) {
      Set32(b, slot, name);
      Set32(b, slot + 4, 0x80000000u | std::uint32_t(next_dir));
      put_dir(next_dir, langs.size());
      std::size_t lang_slot = next_dir + 16;
      for (const auto& [lang, leaf] : langs) {
        Set32(b, lang_slot, lang);
        Set32(b, lang_slot + 4, std::uint32_t(next_entry));
        // Unlike the directory offsets, this is an address relative to the image base, hence the
        // added section_rva.
        Set32(b, next_entry, section_rva + std::uint32_t(out.blob_offsets[leaf.blob]));
        Set32(b, next_entry + 4, std::uint32_t(plan.blobs[leaf.blob].size()));
        next_entry += 16;
        lang_slot += 8;
      }
      next_dir += 16 + 8 * langs.size();
      slot += 8;
    }
  }
  return out;
}

void PutSectionHeader(Buffer& b, const char* name, std::uint32_t vsize, std::uint32_t va,
                      std::uint32_t raw_size, std::uint32_t raw_at, std::uint32_t flags) {
  // Reads exactly 8 bytes. Names are passed with two explicit NULs, which with the literal's own
  // terminator make 8 after the five letters.
  for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(name[i]));
  Put32(b, vsize);
  Put32(b, va);
  Put32(b, raw_size);
  Put32(b, raw_at);
  Put32(b, 0);
  Put32(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, flags);
}

}  // namespace

std::vector<std::uint8_t> BuildVersionBlock(const VersionResource& v) {
  std::vector<Buffer> children;
  if (v.var_file_info_first && v.include_var_file_info) children.push_back(VarFileInfoNode(v));
  if (!v.string_tables.empty()) children.push_back(StringFileInfoNode(v));
  if (!v.var_file_info_first && v.include_var_file_info) children.push_back(VarFileInfoNode(v));
  // Without the fixed part the value is empty and its length 0, and the children follow directly
  // after the padded key.
  const Buffer fixed = v.include_fixed ? FixedFileInfo(v) : Buffer{};
  return VersionNode(L"VS_VERSION_INFO", 0, fixed, std::uint16_t(fixed.size()), children);
}

std::vector<std::uint8_t> BuildPe(const PeRecipe& recipe, PeLayout* layout) {
  const ResourcePlan plan = PlanResources(recipe);
  const bool has_rsrc = !plan.blobs.empty() || recipe.padding_before_resource_data > 0;
  // One alignment unit holds all headers: 0x80 + 4 + 20 + 224 and two section headers of 40 bytes
  // make 456 of 512 bytes.
  const std::uint32_t headers_size = kFileAlignment;
  const std::uint32_t text_va = kSectionAlignment;
  // Counted as at least 1 byte, so that an empty .text still takes up a page and .rsrc gets an
  // address of its own.
  const std::uint32_t text_vsize = std::uint32_t(std::max<std::size_t>(recipe.text.size(), 1));
  const std::uint32_t text_raw = std::uint32_t(AlignUp(recipe.text.size(), kFileAlignment));
  const std::uint32_t rsrc_va = text_va + std::uint32_t(AlignUp(text_vsize, kSectionAlignment));
  const std::uint32_t rsrc_at = headers_size + text_raw;
  BuiltResources rsrc;
  if (has_rsrc)
    rsrc =
        BuildResourceSection(plan, rsrc_va, recipe.padding_before_resource_data, recipe.fill_byte);
  const std::uint32_t rsrc_vsize = std::uint32_t(rsrc.bytes.size());
  const std::uint32_t rsrc_raw = std::uint32_t(AlignUp(rsrc.bytes.size(), kFileAlignment));
  const std::uint16_t section_count = has_rsrc ? 2 : 1;
  const std::uint32_t image_size =
      has_rsrc
          ? rsrc_va +
                std::uint32_t(AlignUp(std::max<std::uint32_t>(rsrc_vsize, 1), kSectionAlignment))
          : rsrc_va;

  Buffer b(kPeHeaderOffset, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Set32(b, 0x3C, kPeHeaderOffset);
  Append(b, {'P', 'E', 0, 0});
  Put16(b, recipe.machine);
  Put16(b, section_count);
  Put32(b, kPeTimeDateStamp);
  Put32(b, 0);
  Put32(b, 0);
  Put16(b, kOptionalHeaderSize);
  Put16(b, std::uint16_t(0x010E | (recipe.dll ? 0x2000 : 0)));

  const std::size_t opt = b.size();
  Put16(b, 0x10B);
  b.push_back(6);
  b.push_back(0);
  Put32(b, text_raw);
  Put32(b, rsrc_raw);
  Put32(b, 0);
  Put32(b, text_va);  // entry point
  Put32(b, text_va);
  Put32(b, rsrc_va);
  Put32(b, recipe.dll ? 0x10000000u : 0x00010000u);
  Put32(b, kSectionAlignment);
  Put32(b, kFileAlignment);
  for (std::uint16_t v : {4, 20, 0, 0, 4, 20}) Put16(b, v);
  Put32(b, 0);
  Put32(b, image_size);
  Put32(b, headers_size);
  Put32(b, 0);
  Put16(b, kSubsystemWindowsCeGui);
  Put16(b, 0);
  for (std::uint32_t v : {0x10000u, 0x1000u, 0x100000u, 0x1000u, 0u}) Put32(b, v);
  Put32(b, 16);
  // Entry 2 is the resource directory, through which loaders find .rsrc; the other entries stay
  // empty.
  for (int i = 0; i < 16; ++i) {
    const bool resources = i == 2 && has_rsrc;
    Put32(b, resources ? rsrc_va : 0);
    Put32(b, resources ? rsrc_vsize : 0);
  }
  // Guards the hand-written field list: 96 bytes of fields and 16 directories of 8 bytes must give
  // the 224 announced in the file header.
  if (b.size() != opt + kOptionalHeaderSize) throw std::logic_error("optional header size");

  PutSectionHeader(b, ".text\0\0", text_vsize, text_va, text_raw, text_raw ? headers_size : 0,
                   0x60000020);
  if (has_rsrc)
    PutSectionHeader(b, ".rsrc\0\0", rsrc_vsize, rsrc_va, rsrc_raw, rsrc_at, 0x40000040);
  // From here each resize pads up to an offset already written in the headers, so the order and
  // the computed sizes must agree. The trailing bytes come after the last section and are counted
  // in no header.
  b.resize(headers_size, 0);
  Append(b, recipe.text);
  b.resize(rsrc_at, 0);
  Append(b, rsrc.bytes);
  b.resize(rsrc_at + rsrc_raw, 0);
  b.resize(b.size() + recipe.trailing_bytes, recipe.fill_byte);

  // The layout is reset first, so a reused one does not keep offsets from an earlier call. Blob
  // offsets count from the section start and become file offsets by adding rsrc_at.
  if (layout) {
    *layout = PeLayout{};
    layout->rsrc_offset = has_rsrc ? rsrc_at : 0;
    layout->rsrc_size = rsrc_raw;
    for (std::size_t i = 0; i < recipe.versions.size(); ++i) {
      layout->version_block_offsets.push_back(rsrc_at + rsrc.blob_offsets[i]);
      layout->version_block_sizes.push_back(plan.blobs[i].size());
    }
  }
  return b;
}

std::size_t PaddingForVersionKeyAt(const PeRecipe& recipe, std::size_t key_offset,
                                   std::size_t index) {
  if (index >= recipe.versions.size()) throw std::invalid_argument("no such version resource");
  // Measures a trial image without padding; the result therefore replaces the recipe's own padding
  // and is not added to it. With the default .text and a single version resource, the block is at
  // 0x400 + 88 = 0x458 and its key at 0x45E, so a key wanted at 0xFFF needs 0xBA1 bytes.
  PeRecipe unpadded = recipe;
  unpadded.padding_before_resource_data = 0;
  PeLayout layout;
  BuildPe(unpadded, &layout);
  const std::size_t earliest = layout.version_block_offsets[index] + 6;
  if (key_offset < earliest)
    throw std::invalid_argument("version key offset is before the resource data");
  return key_offset - earliest;
}

// Draws through PixelAt as IconDib does, so the result can be compared with a decoded icon, but it
// ignores bits_per_pixel and does not check the group.
std::vector<std::uint8_t> IconPixels(const IconGroup& group, int size) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgba p = PixelAt(group, size, x, y);
      out.insert(out.end(), {p.r, p.g, p.b, p.a});
    }
  }
  return out;
}

std::vector<std::uint8_t> BuildIcoFile(const IconGroup& group) {
  CheckIconGroup(group);
  std::vector<Buffer> images;
  for (int size : group.sizes) images.push_back(IconDib(group, size));
  Buffer b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, std::uint16_t(images.size()));
  // Offsets count from the start of the file, so all entries must be sized before any image is
  // placed. With two images the first starts at 6 + 32 = 38; if it is 16 pixels at 4 bpp it takes
  // 296 bytes, and the second starts at 334.
  std::size_t at = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    PutIconEntryHead(b, group, group.sizes[i], images[i].size());
    Put32(b, std::uint32_t(at));
    at += images[i].size();
  }
  for (const Buffer& image : images) Append(b, image);
  return b;
}

}  // namespace kvgen
