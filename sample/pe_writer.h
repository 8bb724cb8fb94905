// Writes small, valid PE32 images in memory: a .text section with a few
// bytes and a .rsrc section with version resources and icon groups. Used
// for the DLLs and EXEs of the sample device and for test fixtures.
// Output is deterministic: the same recipe gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvgen {

inline constexpr std::uint16_t kMachineX86 = 0x014C;
inline constexpr std::uint16_t kMachineArm = 0x01C0;
inline constexpr std::uint16_t kMachineThumb = 0x01C2;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

// The TimeDateStamp every image carries (2003-06-01 00:00:00 UTC).
inline constexpr std::uint32_t kPeTimeDateStamp = 1054425600;

struct VersionString {
  std::wstring key;
  std::wstring value;  // empty: written with wValueLength 0 and no value text
};

struct VersionStringTable {
  std::wstring key = L"040904B0";      // written as given (case kept)
  std::vector<VersionString> strings;  // written in this order
};

struct VersionTranslation {
  std::uint16_t language = 0x0409;
  std::uint16_t code_page = 0x04B0;
};

struct VersionResource {
  std::uint16_t resource_id = 1;
  std::uint16_t language = 0x0409;  // language of the resource-directory entry

  bool include_fixed = true;                        // false: the block has no VS_FIXEDFILEINFO
  std::uint16_t file_version[4] = {1, 0, 0, 0};     // a.b.c.d
  std::uint16_t product_version[4] = {1, 0, 0, 0};  // a.b.c.d
  std::uint32_t file_flags_mask = 0x3F;
  std::uint32_t file_flags = 0;
  std::uint32_t file_os = 0x00000004;  // VOS__WINDOWS32
  std::uint32_t file_type = 2;         // VFT_DLL (1 = VFT_APP)
  std::uint32_t file_subtype = 0;
  std::uint64_t file_date = 0;  // FILETIME, written as dwFileDateMS/LS

  // Without tables no StringFileInfo is written.
  std::vector<VersionStringTable> string_tables;
  bool include_var_file_info = true;
  std::vector<VersionTranslation> translations = {VersionTranslation{}};
  bool var_file_info_first = false;  // VarFileInfo before StringFileInfo

  // Some third-party writers store a String's wValueLength in bytes, not in
  // characters; set this to produce such a block.
  bool string_value_length_in_bytes = false;
};

enum class IconPattern {
  kSolid,    // every pixel the colour
  kChecker,  // 4x4 squares alternating the colour and its complement
  kFramed,   // the colour, with a transparent 2-pixel border (AND mask / alpha 0)
};

// One icon group (RT_GROUP_ICON) with one RT_ICON image per size.
struct IconGroup {
  std::uint16_t group_id = 1;
  std::uint16_t language = 0x0409;
  std::uint32_t colour = 0x0000FF;  // 0xRRGGBB
  IconPattern pattern = IconPattern::kSolid;
  int bits_per_pixel = 8;  // 4, 8 or 32
  std::vector<int> sizes = {16, 32};
};

struct PeRecipe {
  std::uint16_t machine = kMachineArm;
  bool dll = true;  // DLL or EXE characteristics and image base
  std::vector<std::uint8_t> text = {0x1E, 0xFF, 0x2F, 0xE1};  // .text contents
  std::vector<VersionResource> versions;                      // RT_VERSION resources
  std::vector<IconGroup> icons;                               // in directory (id) order
  // Bytes placed inside .rsrc after the resource directory and before the
  // resource data, so the data (e.g. the version block) can be moved to a
  // chosen file offset, such as across a 4 KB boundary.
  std::size_t padding_before_resource_data = 0;
  // Bytes appended after the last section (an overlay), to make a file large.
  std::size_t trailing_bytes = 0;
  std::uint8_t fill_byte = 0;  // value of padding and trailing bytes
};

// Where things landed in the written file.
struct PeLayout {
  std::size_t rsrc_offset = 0;                     // file offset of the .rsrc section data
  std::size_t rsrc_size = 0;                       // size of its raw data
  std::vector<std::size_t> version_block_offsets;  // VS_VERSIONINFO wLength, per versions[i]
  std::vector<std::size_t> version_block_sizes;
};

std::vector<std::uint8_t> BuildPe(const PeRecipe& recipe, PeLayout* layout = nullptr);

// The version block (VS_VERSIONINFO) bytes the writer stores for a resource.
std::vector<std::uint8_t> BuildVersionBlock(const VersionResource& version);

// padding_before_resource_data that puts the "VS_VERSION_INFO" key (6 bytes
// after the block start) of versions[index] at file offset key_offset.
// Throws std::invalid_argument when the offset is before the earliest place.
std::size_t PaddingForVersionKeyAt(const PeRecipe& recipe, std::size_t key_offset,
                                   std::size_t index = 0);

// The pixels the writer draws for a group at one size: size*size RGBA
// bytes, top row first; transparent pixels are (0, 0, 0, 0).
std::vector<std::uint8_t> IconPixels(const IconGroup& group, int size);

// A stand-alone .ico file holding the same images as the group.
std::vector<std::uint8_t> BuildIcoFile(const IconGroup& group);

}  // namespace kvgen
