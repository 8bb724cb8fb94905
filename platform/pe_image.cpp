#include "platform/pe_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/text.h"

namespace ce {
namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kResourceDirectoryIndex = 2;
// Type, name, language: deeper levels are not part of the format.
constexpr int kResourceLevels = 3;
// Entries looked at over the whole directory, however it is shaped (a
// directory shared by many parents is counted each time it is reached).
constexpr std::size_t kMaxResourceEntries = 1u << 16;

// Where a reader's bytes lie in the file, and what it notes of the checks
// that ran past the bytes held: the furthest end looked for beyond them.
struct HeldBytes {
  std::uint64_t start = 0;  // file offset of the reader's first byte
  std::uint64_t held = 0;   // bytes held from the start of the file
  std::uint64_t* wanted = nullptr;
};

// Little-endian reads that fail instead of running past the end.
class LeReader {
 public:
  explicit LeReader(std::span<const std::uint8_t> data, HeldBytes held = {})
      : m_data(data), m_held(held) {}
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    const bool has = offset <= m_data.size() && count <= m_data.size() - offset;
    if (!has && m_held.wanted) NoteWanted(offset, count);
    return has;
  }
  std::uint16_t U16(std::size_t off) const {
    return std::uint16_t(m_data[off] | m_data[off + 1] << 8);
  }
  std::uint32_t U32(std::size_t off) const { return U16(off) | std::uint32_t(U16(off + 2)) << 16; }
  std::uint64_t U64(std::size_t off) const { return U32(off) | std::uint64_t(U32(off + 4)) << 32; }

 private:
  // Only an end past the bytes held could come out otherwise with more of
  // the file; offsets near 2^64 are clamped, never wrapped.
  void NoteWanted(std::uint64_t offset, std::uint64_t count) const {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    const std::uint64_t at = offset > kMax - m_held.start ? kMax : m_held.start + offset;
    const std::uint64_t end = count > kMax - at ? kMax : at + count;
    if (end > m_held.held) *m_held.wanted = std::max(*m_held.wanted, end);
  }

  std::span<const std::uint8_t> m_data;
  HeldBytes m_held;
};

bool Fail(std::string* why, const char* message) {
  if (why) *why = message;
  return false;
}

}  // namespace

std::optional<PeImage> PeImage::Parse(std::vector<std::uint8_t> bytes, std::string* why,
                                      std::uint64_t* wanted) {
  PeImage image;
  image.m_bytes = std::move(bytes);
  const bool parsed = image.ParseHeaders(why);
  if (parsed) image.ParseResources();
  if (wanted) *wanted = image.m_wanted;
  if (!parsed) return std::nullopt;
  return image;
}

std::optional<PeImage> PeImage::Parse(std::span<const std::uint8_t> bytes, std::string* why) {
  return Parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), why);
}

bool PeImage::ParseHeaders(std::string* why) {
  const LeReader in(m_bytes, {0, m_bytes.size(), &m_wanted});
  if (!in.Has(0, 64) || m_bytes[0] != 'M' || m_bytes[1] != 'Z')
    return Fail(why, "not a PE image (no MZ header)");
  const std::uint32_t pe = in.U32(0x3C);
  if (!in.Has(pe, 4) || m_bytes[pe] != 'P' || m_bytes[pe + 1] != 'E' || m_bytes[pe + 2] != 0 ||
      m_bytes[pe + 3] != 0)
    return Fail(why, "not a PE image (no PE signature)");
  const std::size_t coff = std::size_t{pe} + 4;
  if (!in.Has(coff, 20)) return Fail(why, "truncated COFF header");
  m_machine = in.U16(coff);
  const std::uint16_t section_count = in.U16(coff + 2);
  m_time_date_stamp = in.U32(coff + 4);
  const std::uint16_t optional_size = in.U16(coff + 16);
  m_characteristics = in.U16(coff + 18);

  const std::size_t opt = coff + 20;
  if (optional_size < 2 || !in.Has(opt, optional_size))
    return Fail(why, "truncated or missing optional header");
  const std::uint16_t magic = in.U16(opt);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus)
    return Fail(why, "unknown optional header magic");
  m_pe32_plus = magic == kMagicPe32Plus;
  const std::size_t dirs_at = m_pe32_plus ? 112 : 96;
  if (optional_size < dirs_at) return Fail(why, "optional header too short");
  m_image_base = m_pe32_plus ? in.U64(opt + 24) : in.U32(opt + 28);
  m_size_of_headers = in.U32(opt + 60);
  m_subsystem = in.U16(opt + 68);
  const std::uint32_t dir_count = in.U32(opt + dirs_at - 4);
  // The directory count is only trusted as far as the header holds entries.
  if (dir_count > kResourceDirectoryIndex &&
      dirs_at + 8 * (kResourceDirectoryIndex + 1) <= optional_size) {
    m_resource_rva = in.U32(opt + dirs_at + 8 * kResourceDirectoryIndex);
    m_resource_size = in.U32(opt + dirs_at + 8 * kResourceDirectoryIndex + 4);
  }

  const std::size_t table = opt + optional_size;
  if (!in.Has(table, std::uint64_t{section_count} * 40))
    return Fail(why, "truncated section table");
  m_sections.reserve(section_count);
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = table + i * 40;
    PeSection s;
    for (std::size_t c = 0; c < 8 && m_bytes[at + c] != 0; ++c) s.name += char(m_bytes[at + c]);
    s.virtual_size = in.U32(at + 8);
    s.virtual_address = in.U32(at + 12);
    s.raw_size = in.U32(at + 16);
    s.raw_offset = in.U32(at + 20);
    s.characteristics = in.U32(at + 36);
    m_sections.push_back(std::move(s));
  }
  return true;
}

std::optional<std::size_t> PeImage::RvaToOffset(std::uint32_t rva, std::uint32_t size) const {
  const LeReader in(m_bytes, {0, m_bytes.size(), &m_wanted});
  const std::uint64_t end = std::uint64_t{rva} + size;
  if (end <= m_size_of_headers) {
    if (in.Has(rva, size)) return rva;
    return std::nullopt;
  }
  for (const auto& s : m_sections) {
    const std::uint64_t span = std::max(s.virtual_size, s.raw_size);
    if (rva < s.virtual_address || rva - s.virtual_address >= span) continue;
    const std::uint64_t delta = rva - s.virtual_address;
    if (delta + size > s.raw_size) return std::nullopt;
    const std::uint64_t offset = std::uint64_t{s.raw_offset} + delta;
    if (!in.Has(offset, size)) return std::nullopt;
    return std::size_t(offset);
  }
  return std::nullopt;
}

namespace {

// Walks the three levels of the resource directory held in `region` (the
// resource section from the directory root on).
class ResourceWalker {
 public:
  ResourceWalker(std::span<const std::uint8_t> region, HeldBytes held, std::vector<PeResource>& out)
      : m_region(region), m_in(region, held), m_out(out) {}

  void Walk() { Directory(0, 0); }
  const std::string& Error() const { return m_error; }

 private:
  void Directory(std::uint32_t offset, int level) {
    if (!m_error.empty()) return;
    if (!m_in.Has(offset, 16)) return Bad("resource directory outside the section");
    for (int i = 0; i < level; ++i) {
      if (m_path[i] == offset) return Bad("cycle in the resource directory");
    }
    m_path[level] = offset;
    const std::size_t count = std::size_t{m_in.U16(offset + 12)} + m_in.U16(offset + 14);
    if (!m_in.Has(std::uint64_t{offset} + 16, std::uint64_t{count} * 8))
      return Bad("resource directory entries outside the section");
    for (std::size_t i = 0; i < count && m_error.empty(); ++i) {
      if (++m_seen > kMaxResourceEntries) return Bad("too many resource directory entries");
      const std::size_t at = offset + 16 + i * 8;
      Entry(m_in.U32(at), m_in.U32(at + 4), level);
    }
  }

  void Entry(std::uint32_t name_field, std::uint32_t data_field, int level) {
    if (!ReadName(name_field, m_names[level])) return;
    const bool is_directory = (data_field & 0x80000000u) != 0;
    const std::uint32_t target = data_field & 0x7FFFFFFFu;
    if (level + 1 < kResourceLevels) {
      if (is_directory) Directory(target, level + 1);
      return;  // a leaf above the language level has no type or name: skip
    }
    if (is_directory) return;  // deeper than the format goes: skip
    if (!m_in.Has(target, 16)) return Bad("resource data entry outside the section");
    PeResource res;
    res.type = m_names[0];
    res.name = m_names[1];
    res.language = m_names[2].is_id ? m_names[2].id : 0;
    res.data_rva = m_in.U32(target);
    res.size = m_in.U32(target + 4);
    res.code_page = m_in.U32(target + 8);
    m_out.push_back(std::move(res));
  }

  bool ReadName(std::uint32_t field, PeResourceName& name) {
    name = PeResourceName{};
    if ((field & 0x80000000u) == 0) {
      name.id = std::uint16_t(field);
      return true;
    }
    const std::uint32_t at = field & 0x7FFFFFFFu;
    if (!m_in.Has(at, 2)) return Bad("resource name outside the section"), false;
    const std::uint16_t length = m_in.U16(at);
    if (!m_in.Has(std::uint64_t{at} + 2, std::uint64_t{length} * 2))
      return Bad("resource name outside the section"), false;
    name.is_id = false;
    name.name = Utf16LeToWide(m_region.data() + at + 2, std::size_t{length} * 2, false);
    return true;
  }

  void Bad(const char* message) {
    if (m_error.empty()) m_error = message;
  }

  std::span<const std::uint8_t> m_region;
  LeReader m_in;
  std::vector<PeResource>& m_out;
  std::uint32_t m_path[kResourceLevels] = {};
  PeResourceName m_names[kResourceLevels];
  std::size_t m_seen = 0;
  std::string m_error;
};

}  // namespace

void PeImage::ParseResources() {
  if (m_resource_rva == 0) return;
  // The directory runs to the end of its section's raw data; the data
  // directory's size is often wrong in the wild, so it is not relied on.
  std::optional<std::size_t> root = RvaToOffset(m_resource_rva, 16);
  if (!root) {
    m_resource_error = "resource directory outside the file";
    return;
  }
  std::size_t limit = m_bytes.size();
  for (const auto& s : m_sections) {
    const std::uint64_t start = s.raw_offset, end = start + s.raw_size;
    if (*root >= start && *root < end) limit = std::size_t(std::min<std::uint64_t>(end, limit));
  }
  const std::span<const std::uint8_t> region(m_bytes.data() + *root, limit - *root);
  ResourceWalker walker(region, {*root, m_bytes.size(), &m_wanted}, m_resources);
  walker.Walk();
  m_resource_error = walker.Error();
}

std::vector<const PeResource*> PeImage::ResourcesOfType(std::uint16_t type) const {
  std::vector<const PeResource*> out;
  for (const auto& r : m_resources) {
    if (r.type.is_id && r.type.id == type) out.push_back(&r);
  }
  return out;
}

std::optional<std::span<const std::uint8_t>> PeImage::ResourceData(const PeResource& res) const {
  const std::optional<std::size_t> at = RvaToOffset(res.data_rva, res.size);
  if (!at) return std::nullopt;
  return std::span<const std::uint8_t>(m_bytes.data() + *at, res.size);
}

namespace {

std::uint32_t HostErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace

namespace {

// OpenHostFile, with the file's size from the same look at it.
int OpenHostFileSized(const std::string& path, std::uint32_t* error, std::uint64_t* size) {
  // Non-blocking, so that a FIFO is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = HostErrorCode(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = ERROR_ACCESS_DENIED;  // a folder, FIFO or device
    ::close(fd);
    return -1;
  }
  if (error) *error = ERROR_SUCCESS;
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

// Reads `fd` to its end into `bytes`, sized for `expected` bytes and grown
// should the file have grown; false (errno set) on a read error, or with
// ENOMEM past kMaxHostFileSize.
bool ReadToEnd(int fd, std::uint64_t expected, std::vector<std::uint8_t>& bytes) {
  // One byte more than expected, so that the end shows in the first read.
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected, kMaxHostFileSize)) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > kMaxHostFileSize) {
        errno = ENOMEM;
        return false;
      }
      bytes.resize(std::min(bytes.size() * 2, kMaxHostFileSize + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxHostFileSize) {
    errno = ENOMEM;
    return false;
  }
  bytes.resize(got);
  return true;
}

}  // namespace

int OpenHostFile(const std::string& path, std::uint32_t* error) {
  return OpenHostFileSized(path, error, nullptr);
}

std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path,
                                                      std::uint32_t* error) {
  std::uint64_t size = 0;
  const int fd = OpenHostFileSized(path, error, &size);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  const bool read = ReadToEnd(fd, size, bytes);
  const int read_errno = errno;
  ::close(fd);
  if (!read) {
    if (error)
      *error =
          read_errno == ENOMEM ? std::uint32_t{ERROR_NOT_ENOUGH_MEMORY} : HostErrorCode(read_errno);
    return std::nullopt;
  }
  if (error) *error = ERROR_SUCCESS;
  return bytes;
}

}  // namespace ce
