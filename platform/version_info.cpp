#include "platform/version_info.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/current_device.h"
#include "platform/text.h"

namespace ce {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::uint16_t kVersionResourceId = 1;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t off) {
  return std::uint16_t(b[off] | b[off + 1] << 8);
}
DWORD U32(std::span<const std::uint8_t> b, std::size_t off) {
  return U16(b, off) | DWORD(U16(b, off + 2)) << 16;
}
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// One block of the version tree: wLength, wValueLength, wType, a NUL-ended
// key, the value and the children, each part 32-bit aligned (from the start
// of the whole block). Offsets are into the whole block.
struct Node {
  std::size_t begin = 0;
  std::size_t end = 0;  // begin + wLength, never past the parent
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  std::wstring key;
  std::size_t value_begin = 0;
  std::size_t value_end = 0;  // the value's extent as far as the block holds it
  std::size_t children = 0;   // first child
};

// Reads the node at `at` inside a parent ending at `limit`. Nothing when the
// node cannot be one (no room for a header, wLength 0, no key terminator);
// the caller then ends that level. A wLength running past the parent is cut
// to the parent's end.
std::optional<Node> ReadNode(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
  if (at > limit || limit - at < kHeaderSize) return std::nullopt;
  Node n;
  n.begin = at;
  const std::uint16_t length = U16(b, at);
  if (length < kHeaderSize) return std::nullopt;
  n.end = std::min(limit, at + length);
  n.value_length = U16(b, at + 2);
  n.type = U16(b, at + 4);
  std::size_t p = at + kHeaderSize;
  for (;; p += 2) {
    if (p + 2 > n.end) return std::nullopt;
    const std::uint16_t unit = U16(b, p);
    if (unit == 0) break;
    n.key += wchar_t(unit);
  }
  // Surrogate pairs in keys are not expected; keep code units as they are.
  n.value_begin = std::min(Align4(p + 2), n.end);
  // Text values count characters; some writers store bytes there, which
  // the cut to the node's end absorbs since text stops at its NUL anyway.
  const std::size_t value_bytes = n.type == 1 ? std::size_t{n.value_length} * 2 : n.value_length;
  n.value_end = std::min(n.end, n.value_begin + value_bytes);
  n.children = std::min(Align4(n.value_begin + value_bytes), n.end);
  return n;
}

// Calls `fn` for each child of `parent`, in order, until one is malformed.
template <typename Fn>
void ForEachChild(std::span<const std::uint8_t> b, const Node& parent, Fn fn) {
  std::size_t at = parent.children;
  while (at < parent.end) {
    const std::optional<Node> child = ReadNode(b, at, parent.end);
    if (!child) return;
    fn(*child);
    at = Align4(child->end);
    if (at <= child->begin) return;
  }
}

std::wstring TextValue(std::span<const std::uint8_t> b, const Node& n) {
  if (n.value_length == 0) return {};
  return Utf16LeToWide(b.data() + n.value_begin, n.value_end - n.value_begin, true);
}

std::optional<VsFixedFileInfo> FixedOf(std::span<const std::uint8_t> b, const Node& root) {
  if (root.value_end - root.value_begin < kFixedFileInfoSize) return std::nullopt;
  const std::size_t v = root.value_begin;
  if (U32(b, v) != VS_FFI_SIGNATURE) return std::nullopt;
  VsFixedFileInfo f;
  DWORD* fields[] = {&f.signature,       &f.struc_version,      &f.file_version_ms,
                     &f.file_version_ls, &f.product_version_ms, &f.product_version_ls,
                     &f.file_flags_mask, &f.file_flags,         &f.file_os,
                     &f.file_type,       &f.file_subtype,       &f.file_date_ms,
                     &f.file_date_ls};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = U32(b, v + 4 * i);
  return f;
}

std::optional<Node> ReadRoot(std::span<const std::uint8_t> b) {
  std::optional<Node> root = ReadNode(b, 0, b.size());
  if (!root || !EqualsNoCase(root->key, L"VS_VERSION_INFO")) return std::nullopt;
  return root;
}

std::wstring VersionText(DWORD ms, DWORD ls) {
  return std::to_wstring(ms >> 16) + L"." + std::to_wstring(ms & 0xFFFF) + L"." +
         std::to_wstring(ls >> 16) + L"." + std::to_wstring(ls & 0xFFFF);
}

std::mutex g_reader_mutex;
VersionFileReader g_reader;

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::wstring& path, DWORD* error) {
  VersionFileReader reader;
  {
    std::lock_guard lock(g_reader_mutex);
    reader = g_reader;
  }
  if (reader) return reader(path, error);
  DeviceImage* device = CurrentDevice();
  if (!device) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  auto bytes = device->GetFileSystem().ReadFile(path, kMaxVersionFileSize);
  if (!bytes) *error = GetLastError();
  return bytes;
}

}  // namespace

std::wstring VsFixedFileInfo::FileVersionText() const {
  return VersionText(file_version_ms, file_version_ls);
}
std::wstring VsFixedFileInfo::ProductVersionText() const {
  return VersionText(product_version_ms, product_version_ls);
}

std::optional<VersionData> ParseVersionBlock(std::span<const std::uint8_t> b) {
  const std::optional<Node> root = ReadRoot(b);
  if (!root) return std::nullopt;
  VersionData data;
  data.fixed = FixedOf(b, *root);
  ForEachChild(b, *root, [&](const Node& child) {
    if (EqualsNoCase(child.key, L"StringFileInfo")) {
      data.has_string_file_info = true;
      ForEachChild(b, child, [&](const Node& table) {
        VersionStringTable t{table.key, {}};
        ForEachChild(b, table,
                     [&](const Node& s) { t.strings.emplace_back(s.key, TextValue(b, s)); });
        data.string_tables.push_back(std::move(t));
      });
    } else if (EqualsNoCase(child.key, L"VarFileInfo")) {
      data.has_var_file_info = true;
      ForEachChild(b, child, [&](const Node& var) {
        if (!EqualsNoCase(var.key, L"Translation")) return;
        for (std::size_t p = var.value_begin; p + 4 <= var.value_end; p += 4)
          data.translations.push_back(U32(b, p));
      });
    }
  });
  return data;
}

std::vector<VersionData> ReadVersionResources(const PeImage& image) {
  std::vector<VersionData> out;
  for (const PeResource* res : image.ResourcesOfType(RT_VERSION)) {
    const auto bytes = image.ResourceData(*res);
    if (!bytes) continue;
    if (auto data = ParseVersionBlock(*bytes)) out.push_back(std::move(*data));
  }
  return out;
}

namespace {

// Bytes from the start of a file read first for its version block: the
// headers, and in small images the resources too.
constexpr std::uint64_t kFirstVersionWindow = 16 << 10;

// VersionBlockOfImage over an image already parsed (nothing when it did not).
std::optional<std::vector<std::uint8_t>> VersionBlockOf(const std::optional<PeImage>& image) {
  if (!image) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  const std::vector<const PeResource*> all = image->ResourcesOfType(RT_VERSION);
  if (all.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  const PeResource* chosen = all.front();
  for (const PeResource* r : all) {
    if (r->name.is_id && r->name.id == kVersionResourceId) {
      chosen = r;
      break;
    }
  }
  const auto bytes = image->ResourceData(*chosen);
  if (!bytes || !ReadRoot(*bytes)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> VersionBlockOfImage(std::span<const std::uint8_t> file) {
  return VersionBlockOf(PeImage::Parse(file));
}

namespace {

// What `answer` makes of the image at the start of `file` (nothing when the
// bytes are not a PE image), read through ever more of the file until
// neither the parse nor the answer looked past the bytes held. Nothing, and
// the reader's last error, when a read fails.
template <class Answer>
auto AnswerFromFileStart(FileReader& file, Answer answer)
    -> std::optional<decltype(answer(std::optional<PeImage>()))> {
  const std::uint64_t size = file.Size();
  std::uint64_t length = std::min(size, kFirstVersionWindow);
  // Only the last try's error is the answer's.
  const DWORD error_before = GetLastError();
  for (;;) {
    SetLastError(error_before);
    auto bytes = file.ReadAt(0, static_cast<std::size_t>(length));
    if (!bytes) return std::nullopt;
    // A short read is the end of the file: all of it is held.
    const bool whole = bytes->size() < length || bytes->size() >= size;
    std::uint64_t wanted = 0;
    const std::optional<PeImage> image = PeImage::Parse(std::move(*bytes), nullptr, &wanted);
    auto result = answer(image);
    if (image) wanted = image->BytesWanted();
    if (whole || wanted == 0) return result;
    length = std::min(size, std::max(wanted, 2 * length));
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> VersionBlockOfFile(FileReader& file) {
  return AnswerFromFileStart(file, VersionBlockOf).value_or(std::nullopt);
}

std::optional<std::vector<VersionData>> VersionResourcesOfFile(FileReader& file) {
  return AnswerFromFileStart(file, [](const std::optional<PeImage>& image) {
    return image ? ReadVersionResources(*image) : std::vector<VersionData>();
  });
}

std::optional<VerQueryResult> VerQueryValue(std::span<const std::uint8_t> b,
                                            std::wstring_view sub_block) {
  std::optional<Node> node = ReadRoot(b);
  std::size_t pos = 0;
  while (node) {
    while (pos < sub_block.size() && sub_block[pos] == L'\\') ++pos;
    if (pos == sub_block.size()) break;
    const std::size_t next = std::min(sub_block.find(L'\\', pos), sub_block.size());
    const std::wstring_view part = sub_block.substr(pos, next - pos);
    pos = next;
    std::optional<Node> found;
    ForEachChild(b, *node, [&](const Node& child) {
      if (!found && EqualsNoCase(child.key, part)) found = child;
    });
    node = found;
  }
  // An empty string is still a string; an empty binary value names nothing.
  if (!node || (node->type != 1 && node->value_end <= node->value_begin)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  VerQueryResult r;
  r.data = b.subspan(node->value_begin, node->value_end - node->value_begin);
  r.is_text = node->type == 1;
  r.length = r.is_text ? DWORD(r.data.size() / 2) : DWORD(r.data.size());
  if (r.is_text) {
    // Length in characters up to and including the NUL, as far as it is held.
    for (DWORD i = 0; i < r.length; ++i) {
      if (U16(r.data, std::size_t{2} * i) == 0) {
        r.length = i + 1;
        break;
      }
    }
  }
  return r;
}

std::optional<std::wstring> VerQueryString(std::span<const std::uint8_t> block,
                                           std::wstring_view sub_block) {
  const std::optional<VerQueryResult> r = VerQueryValue(block, sub_block);
  if (!r) return std::nullopt;
  return Utf16LeToWide(r->data.data(), r->data.size(), true);
}

std::optional<VsFixedFileInfo> VerQueryFixed(std::span<const std::uint8_t> block) {
  const std::optional<Node> root = ReadRoot(block);
  if (!root) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  auto fixed = FixedOf(block, *root);
  if (!fixed) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return fixed;
}

void SetVersionFileReader(VersionFileReader reader) {
  std::lock_guard lock(g_reader_mutex);
  g_reader = std::move(reader);
}

DWORD GetFileVersionInfoSize(std::span<const std::uint8_t> file) {
  const auto block = VersionBlockOfImage(file);
  return block ? DWORD(block->size()) : 0;
}

std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(std::span<const std::uint8_t> file) {
  return VersionBlockOfImage(file);
}

DWORD GetFileVersionInfoSize(const std::wstring& path) {
  const auto block = GetFileVersionInfo(path);
  return block ? DWORD(block->size()) : 0;
}

std::optional<std::vector<std::uint8_t>> GetFileVersionInfo(const std::wstring& path) {
  DWORD error = ERROR_SUCCESS;
  const auto bytes = ReadFileBytes(path, &error);
  if (!bytes) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return VersionBlockOfImage(*bytes);
}

std::optional<std::vector<std::uint8_t>> GetHostFileVersionInfo(const std::string& host_path) {
  DWORD error = ERROR_SUCCESS;
  const auto bytes = ReadHostFile(host_path, &error);
  if (!bytes) {
    SetLastError(error);
    return std::nullopt;
  }
  return VersionBlockOfImage(*bytes);
}

bool GetFileVersionInfo(const std::wstring& path, DWORD length, void* data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const auto block = GetFileVersionInfo(path);
  if (!block) return false;
  // As on the device, a short buffer receives the start of the block.
  std::memcpy(data, block->data(), std::min<std::size_t>(length, block->size()));
  return true;
}

}  // namespace ce
