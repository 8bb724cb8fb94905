// A bounds-checked reader of PE images (DLLs, EXEs): headers, sections and
// the resource directory. Every read is checked against the bytes held, so
// a truncated or hostile file yields an error, never a read out of bounds,
// a loop or an unbounded allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ce {

inline constexpr std::uint16_t IMAGE_FILE_MACHINE_I386 = 0x014C;
inline constexpr std::uint16_t IMAGE_FILE_MACHINE_ARM = 0x01C0;
inline constexpr std::uint16_t IMAGE_FILE_MACHINE_THUMB = 0x01C2;
inline constexpr std::uint16_t IMAGE_FILE_MACHINE_AMD64 = 0x8664;
inline constexpr std::uint16_t IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002;
inline constexpr std::uint16_t IMAGE_FILE_DLL = 0x2000;

inline constexpr std::uint16_t RT_ICON = 3;
inline constexpr std::uint16_t RT_GROUP_ICON = 14;
inline constexpr std::uint16_t RT_VERSION = 16;

struct PeSection {
  std::string name;  // up to 8 characters, NULs dropped
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;
};

// A resource-directory name: a numeric id or a UTF-16 name.
struct PeResourceName {
  bool is_id = true;
  std::uint16_t id = 0;
  std::wstring name;

  bool operator==(const PeResourceName&) const = default;
};

// One leaf of the resource directory (type -> name -> language).
struct PeResource {
  PeResourceName type;
  PeResourceName name;
  std::uint16_t language = 0;
  std::uint32_t data_rva = 0;
  std::uint32_t size = 0;
  std::uint32_t code_page = 0;
};

class PeImage {
 public:
  // Parses an image held in memory. On failure returns nothing and, when
  // `why` is given, says what is wrong ("not a PE image", "truncated ...").
  // The bytes may be only the start of a file: *wanted is then set to how
  // far into the file a check looked past them (see BytesWanted).
  static std::optional<PeImage> Parse(std::vector<std::uint8_t> bytes, std::string* why = nullptr,
                                      std::uint64_t* wanted = nullptr);
  static std::optional<PeImage> Parse(std::span<const std::uint8_t> bytes,
                                      std::string* why = nullptr);

  std::uint16_t Machine() const { return m_machine; }
  std::uint16_t Characteristics() const { return m_characteristics; }
  std::uint32_t TimeDateStamp() const { return m_time_date_stamp; }
  bool IsPe32Plus() const { return m_pe32_plus; }
  bool IsDll() const { return (m_characteristics & IMAGE_FILE_DLL) != 0; }
  std::uint64_t ImageBase() const { return m_image_base; }
  std::uint16_t Subsystem() const { return m_subsystem; }
  const std::vector<PeSection>& Sections() const { return m_sections; }

  // Every resource leaf, in directory order (types, then names, then
  // languages, as stored). A malformed resource directory leaves this empty
  // or partial; ResourceError() then says why.
  const std::vector<PeResource>& Resources() const { return m_resources; }
  const std::string& ResourceError() const { return m_resource_error; }
  std::vector<const PeResource*> ResourcesOfType(std::uint16_t type) const;

  // The bytes of a resource, or nothing when they lie outside the file.
  std::optional<std::span<const std::uint8_t>> ResourceData(const PeResource& res) const;

  // File offset of `size` bytes at `rva`, when they all lie in the file.
  std::optional<std::size_t> RvaToOffset(std::uint32_t rva, std::uint32_t size) const;

  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

  // How far from the start of the file a bounds check has looked past the
  // bytes held, by the parse and every call since; 0 when none has. While
  // it is 0, an image parsed from the start of a file answers as one parsed
  // from the whole file would.
  std::uint64_t BytesWanted() const { return m_wanted; }

 private:
  bool ParseHeaders(std::string* why);
  void ParseResources();

  std::vector<std::uint8_t> m_bytes;
  std::uint16_t m_machine = 0;
  std::uint16_t m_characteristics = 0;
  std::uint32_t m_time_date_stamp = 0;
  bool m_pe32_plus = false;
  std::uint64_t m_image_base = 0;
  std::uint16_t m_subsystem = 0;
  std::uint32_t m_size_of_headers = 0;
  std::uint32_t m_resource_rva = 0;
  std::uint32_t m_resource_size = 0;
  std::vector<PeSection> m_sections;
  std::vector<PeResource> m_resources;
  std::string m_resource_error;
  mutable std::uint64_t m_wanted = 0;
};

// The largest host file ReadHostFile reads whole.
inline constexpr std::size_t kMaxHostFileSize = std::size_t{1} << 30;

// Opens a host file for reading (for command-line tools): only a regular
// file, and without waiting on a FIFO. Returns the descriptor, or -1 with
// `error` set to an error code (ERROR_FILE_NOT_FOUND; ERROR_ACCESS_DENIED
// also for a folder, FIFO or device).
int OpenHostFile(const std::string& path, std::uint32_t* error);
// Reads a whole host file opened so. Fails with nothing and `error` set as
// above.
std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path,
                                                      std::uint32_t* error = nullptr);

}  // namespace ce
