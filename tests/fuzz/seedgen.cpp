// Writes the generated seeds of the fuzz corpora into DIR/<target>/: PE
// images, version blocks, whole files for the raw version scan and icons
// made by our own PE writer, and .reg and
// text inputs in encodings awkward to keep as checked-in files.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pe_image.h"
#include "platform/text.h"
#include "sample/pe_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Set where a seed cannot be made or written, without stopping the run, so that the later seeds
// are still tried; main turns it into status 1.
bool g_failed = false;

// Creates the folder on demand and replaces a file of the same name. A folder that cannot be made
// throws and ends the run through main's catch, while a stream error is reported and remembered.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
    g_failed = true;
  }
}

Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The base the variants below alter. It mixes an empty value, a character that needs a surrogate
// pair in UTF-16, and two translations for a single string table.
kvgen::VersionResource FullVersion() {
  kvgen::VersionResource v;
  v.file_version[0] = 4;
  v.file_version[1] = 20;
  v.file_version[2] = 1081;
  v.file_date = 0x01C3A1B2C3D4E5F6ULL;
  kvgen::VersionStringTable table;
  table.strings = {{L"CompanyName", L"Northwind"},
                   {L"FileDescription", L"Fuzz seed \u00e9\U0001F600"},
                   {L"FileVersion", L"4.20.1081"},
                   {L"Comments", L""}};
  v.string_tables = {table};
  v.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
  return v;
}

// The order counts: WritePeSeeds sets resource ids by index, and the numbers in the block and
// library file names follow it.
std::vector<kvgen::VersionResource> VersionVariants() {
  std::vector<kvgen::VersionResource> out;
  out.push_back(FullVersion());
  kvgen::VersionResource no_fixed = FullVersion();
  no_fixed.include_fixed = false;
  no_fixed.var_file_info_first = true;
  out.push_back(no_fixed);
  kvgen::VersionResource bytes_len = FullVersion();
  bytes_len.string_value_length_in_bytes = true;
  bytes_len.string_tables.push_back({L"040704e4", {{L"ProductName", L"Zweite"}}});
  out.push_back(bytes_len);
  kvgen::VersionResource bare;
  bare.include_var_file_info = false;
  out.push_back(bare);
  return out;
}

void WriteVersionSeeds(const fs::path& dir) {
  int i = 0;
  for (const auto& v : VersionVariants()) {
    Write(dir, "block" + std::to_string(i++), kvgen::BuildVersionBlock(v));
  }
}

kvgen::IconGroup Group(std::uint16_t id, int bpp, kvgen::IconPattern pattern,
                       std::vector<int> sizes) {
  kvgen::IconGroup g;
  g.group_id = id;
  g.bits_per_pixel = bpp;
  g.pattern = pattern;
  // Adding the id gives each group a colour of its own: id 1 yields 0x3366CD, id 2 yields
  // 0x3366CE.
  g.colour = 0x3366CC + id;
  g.sizes = std::move(sizes);
  return g;
}

// WritePeSeeds picks these by index, so a new variant belongs at the end.
std::vector<kvgen::IconGroup> IconVariants() {
  return {Group(1, 4, kvgen::IconPattern::kChecker, {16, 32}),
          Group(2, 8, kvgen::IconPattern::kFramed, {16}),
          Group(3, 32, kvgen::IconPattern::kFramed, {16})};
}

void WritePeSeeds(const fs::path& dir) {
  kvgen::PeRecipe dll;
  dll.versions = {FullVersion()};
  dll.icons = {IconVariants()[0], IconVariants()[1]};
  Write(dir, "dll_version_icons", kvgen::BuildPe(dll));

  kvgen::PeRecipe exe;
  exe.machine = kvgen::kMachineThumb;
  exe.dll = false;
  exe.versions = VersionVariants();
  // The first block keeps the default resource id; the others get ids of their own, so that the
  // four do not all share it.
  exe.versions[1].resource_id = 2;
  exe.versions[2].resource_id = 3;
  exe.versions[3].resource_id = 4;
  Write(dir, "exe_versions", kvgen::BuildPe(exe));

  kvgen::PeRecipe plain;
  plain.machine = kvgen::kMachineX86;
  Write(dir, "no_resources", kvgen::BuildPe(plain));

  kvgen::PeRecipe icons;
  icons.icons = {IconVariants()[2]};
  icons.trailing_bytes = 64;
  icons.fill_byte = 0xCC;
  Write(dir, "icon32_overlay", kvgen::BuildPe(icons));
}

// Whole files for the raw scan: libraries with the version key put across
// the scan's 4 KB window ends, behind filler that looks like its first
// byte, and a block alone in a file.
void WriteRawVersionSeeds(const fs::path& dir) {
  kvgen::PeRecipe far;
  far.versions = {FullVersion()};
  far.fill_byte = 'V';
  // A match needs 38 bytes, from the key to the end of the 4-byte signature at key + 34. 4058 + 38
  // = 4096 and 8154 + 38 = 8192 end exactly on a window end, while 4062 + 34 = 4096 puts the
  // signature at the start of the next window.
  for (const std::size_t key : {std::size_t{4058}, std::size_t{4062}, std::size_t{8154}}) {
    far.padding_before_resource_data = kvgen::PaddingForVersionKeyAt(far, key);
    Write(dir, "key_at_" + std::to_string(key), kvgen::BuildPe(far));
  }
  int i = 0;
  for (const auto& v : VersionVariants()) {
    kvgen::PeRecipe library;
    library.versions = {v};
    Write(dir, "library" + std::to_string(i++), kvgen::BuildPe(library));
  }
  // The key stands 6 bytes into a block, so six zero bytes ahead put the block at offset 6 and the
  // key at 12, still even as the scan requires.
  Write(dir, "bare_block", Concat(Bytes(6, 0), kvgen::BuildVersionBlock(FullVersion())));
}

// The RT_ICON images of a PE are the raw DIBs DecodeIconDib reads.
void WriteIconSeeds(const fs::path& dir) {
  int i = 0;
  for (const auto& group : IconVariants()) {
    Write(dir, "ico" + std::to_string(i++), kvgen::BuildIcoFile(group));
  }
  kvgen::PeRecipe recipe;
  recipe.icons = IconVariants();
  const auto image = ce::PeImage::Parse(kvgen::BuildPe(recipe));
  // The image was built just above, so a failure here means that the writer and the parser
  // disagree. The ico seeds are already written by then.
  if (!image) {
    std::fprintf(stderr, "the PE writer's image does not parse\n");
    g_failed = true;
    return;
  }
  int n = 0;
  for (const ce::PeResource* res : image->ResourcesOfType(ce::RT_ICON)) {
    const auto data = image->ResourceData(*res);
    if (data) Write(dir, "dib" + std::to_string(n++), Bytes(data->begin(), data->end()));
  }
}

// Copies the bytes unchanged and checks nothing: callers also pass UTF-8 and single bytes above
// 0x7F. A literal with a NUL inside would be cut there, since it converts to string_view as a C
// string.
Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

void WriteRegSeeds(const fs::path& dir) {
  const std::wstring text =
      L"Windows Registry Editor Version 5.00\r\n\r\n"
      L"[HKEY_CURRENT_USER\\Software\\Caf\u00e9 \U0001F600]\r\n"
      L"\"Owner\"=\"Zo\u00eb \\\"Q\\\" \u20ac\"\r\n"
      L"\"Dirs\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
      L"@=dword:0000002a\r\n"
      L"\"Long\"=hex:01,02,03,\\\r\n  04,05\r\n";
  Write(dir, "utf16_bom", Concat({0xFF, 0xFE}, ce::WideToUtf16Le(text, false)));
  Write(dir, "utf8_bom", Concat({0xEF, 0xBB, 0xBF}, Ascii(ce::WideToUtf8(text))));
  // UTF-8 and ANSI lines whose bytes start alike but mean other names, ANSI
  // names and strings, and names refused with bytes beyond ASCII.
  Write(dir, "mixed_lines",
        Ascii("Windows Registry Editor Version 5.00\n"
              "[HKEY_CURRENT_USER\\Caf\xC3\xA9]\n"
              "\"N\xC3\xA9\"=\"\xE2\x82\xAC \xF0\x9F\x98\x80\"\n"
              "[HKEY_CURRENT_USER\\Caf\xC3\xA9\\sub\xE9]\n"
              "\"N\xE9\"=\"\x80\x81 \xE9\\\"\"\n"
              "\"\xE9\"=hex(2):41,00,\\\n  00,00\n"
              "[HKEY_CURRENT_USER\\Caf\xE9]\n"
              "[HKEY_CURRENT_USER\\Caf\xC3\xA9\\]\n"
              "[HKEY_CURRENT_USER\\Caf\xC3\xA9\\x]\n"
              "\"\xC3\xA9\"=-\n"
              "[-HKEY_CURRENT_USER\\Caf\xE9\\sub\xE9]\n"));
  // The doubled backslash leaves an empty key part, which is refused. The literal is split because
  // \xE9b would be read as one longer hex escape.
  Write(dir, "ansi_bad_key",
        Ascii("Windows Registry Editor Version 5.00\n[HKCU\\a\\\\\xE9"
              "b]\n"));
  Write(dir, "ansi_bad_name", Ascii("REGEDIT4\n[HKCU\\a]\n\"\xE9\x01\"=\"x\"\n"));
  // REGEDIT4 hex strings hold one byte per character, so 80,e9,00 means a euro sign, an e acute
  // and a NUL.
  Write(dir, "regedit4_ansi_strings",
        Ascii("REGEDIT4\n[HKLM\\S]\n\"E\"=hex(2):80,e9,00\n\"M\"=hex(7):41,00,00\n"));
  // A lone surrogate in a name and in a string, and a NUL in a name.
  const Bytes lone = {0x3D, 0xD8, 0x22, 0x00, 0x3D, 0x00, 0x22, 0x00, 0x00, 0xDC, 0x22, 0x00};
  // The first piece ends in an opening quote, so lone goes on inside a name: D83D, quote, equals
  // sign, quote, DC00, quote. The last piece passes its length, 17, because the NUL in the name
  // would otherwise end the string after 4 characters.
  Write(dir, "utf16_lone",
        Concat(
            Concat({0xFF, 0xFE}, ce::WideToUtf16Le(L"REGEDIT4\r\n[HKCU\\\U0001F600]\r\n\"", false)),
            Concat(lone, ce::WideToUtf16Le(std::wstring(L"\r\n\"a\0b\"=dword:1\r\n", 17), false))));
}

void WriteTextSeeds(const fs::path& dir) {
  Write(dir, "utf16_pairs",
        ce::WideToUtf16Le(L"A\u00e9\u20ac\U0001F600\U0010FFFF\u00df\u00ff\u0178z", true));
  // A lone high surrogate, a lone low one, and a pair split by a NUL.
  Write(dir, "utf16_lone",
        {0x00, 0xD8, 0x41, 0x00, 0x00, 0xDC, 0x3D, 0xD8, 0x00, 0x00, 0x00, 0xDE});
  Write(dir, "utf8_mixed", Ascii(ce::WideToUtf8(L"Stra\u00dfe \u00c4\u00d6 \U0001F600 \u0130")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seedgen DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  // An exception skips the writers still to come, whereas g_failed lets them run. Both end in
  // status 1; status 2 is kept for wrong usage.
  try {
    WritePeSeeds(root / "pe_image");
    WriteVersionSeeds(root / "version_info");
    WriteRawVersionSeeds(root / "raw_version");
    WriteIconSeeds(root / "icon");
    WriteRegSeeds(root / "reg_file");
    WriteTextSeeds(root / "text");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seedgen: %s\n", e.what());
    return 1;
  }
  return g_failed ? 1 : 0;
}
