// The device registry: three roots of case-insensitive keys holding typed
// values, with the semantics of the Windows CE registry functions (error
// codes, byte-counted buffers, enumeration by index) and a .reg file behind
// it when it belongs to a device image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/parse_error.h"

namespace ce {

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Longest key name component and value name, in characters (without NUL).
inline constexpr std::size_t kMaxKeyNameChars = 255;
inline constexpr std::size_t kMaxValueNameChars = 255;
// Deepest key below a root, in components.
inline constexpr std::size_t kMaxKeyDepth = 512;
// A .reg text larger than two of these is parsed in pieces of about this
// size, on threads of their own.
inline constexpr std::size_t kRegPieceBytes = 256 << 10;

enum class RootKey { LocalMachine, CurrentUser, ClassesRoot };

// "HKEY_LOCAL_MACHINE" etc.; ParseRootKey also takes "HKLM", "HKCU", "HKCR".
const char* RootKeyName(RootKey root);
std::optional<RootKey> ParseRootKey(std::wstring_view name);
// The same for a name in bytes: only ASCII can spell a root.
std::optional<RootKey> ParseRootKey(std::string_view name);

namespace detail {
struct RegNode;
struct RegTextOut;
class RegStore;
class RegSource;
struct RegAccess;
}  // namespace detail

// An open key. Copies share the key; the handle closes with its last copy.
// A key deleted while open stays usable for closing only
// (ERROR_KEY_DELETED otherwise).
class RegKey {
 public:
  RegKey() = default;
  bool IsOpen() const { return node_ != nullptr; }
  explicit operator bool() const { return IsOpen(); }
  void Close() { node_.reset(); }

 private:
  friend class Registry;
  friend struct detail::RegAccess;
  std::shared_ptr<detail::RegNode> node_;
};

struct RegValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;  // strings as UTF-16LE with their NUL, dwords little-endian
};

// How the bytes of a .reg file were decoded. A file in UTF-8 except for
// some lines is read line by line: those lines as Windows-1252 (ANSI), every
// other line as UTF-8, so one stray byte garbles nothing else.
struct RegTextEncoding {
  enum class Kind { Utf8, Utf8Bom, Utf16Le, Windows1252, Mixed };
  Kind kind = Kind::Utf8;
  int first_ansi_line = 0;  // first line that is not UTF-8 (1-based), 0 when none
  int ansi_lines = 0;       // how many lines are not UTF-8

  // "UTF-8", "Windows-1252 (ANSI): line 12 is the first that is not UTF-8", ...
  std::string Describe() const;
};

class Registry {
 public:
  // An empty registry with the three roots, held only in memory.
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Reads a .reg file ("Windows Registry Editor Version 5.00" or "REGEDIT4";
  // UTF-16LE with BOM, UTF-8 with or without BOM, or ANSI) and makes it the
  // backing file that Flush writes. Reading writes nothing. The file must be
  // a regular file inside its folder, of at most kMaxImageFileBytes (see
  // ReadImageFile). On failure returns nullptr and fills *error with the
  // file, the line and the problem.
  //
  // With kOnFirstUse, a file that is mapped and already written exactly as
  // the export writes it is only checked at load (a file that is not, is
  // parsed at once): its keys are built when first used, and until then an
  // export of the whole registry is the file's bytes. For programs that may
  // do nothing but export.
  enum class BuildKeys { kAtLoad, kOnFirstUse };
  static std::unique_ptr<Registry> Load(const std::filesystem::path& file, ParseError* error,
                                        BuildKeys when = BuildKeys::kAtLoad);
  // Parses .reg text already in memory (for tests); `name` is used in errors.
  // The registry keeps a copy of the text, as Load keeps the file's, and
  // with kOnFirstUse builds its keys as Load would from a mapped file.
  static std::unique_ptr<Registry> Parse(std::string_view bytes, const std::string& name,
                                         ParseError* error,
                                         std::size_t piece_bytes = kRegPieceBytes,
                                         BuildKeys when = BuildKeys::kAtLoad);

  RegKey Root(RootKey root) const;

  // RegOpenKeyEx / RegCreateKeyEx. `subkey` may hold several components
  // separated by '\'; an empty subkey opens the parent itself.
  LONG OpenKey(RootKey root, std::wstring_view subkey, RegKey& out) const;
  LONG OpenKey(const RegKey& parent, std::wstring_view subkey, RegKey& out) const;
  LONG CreateKey(RootKey root, std::wstring_view subkey, RegKey& out, bool* created = nullptr);
  LONG CreateKey(const RegKey& parent, std::wstring_view subkey, RegKey& out,
                 bool* created = nullptr);

  // RegQueryValueEx with byte-counted buffers: with data == nullptr only the
  // size is returned; a buffer smaller than the value gives ERROR_MORE_DATA
  // and the needed size in *cb_data. A missing value is ERROR_FILE_NOT_FOUND.
  LONG QueryValue(const RegKey& key, std::wstring_view name, DWORD* type, std::uint8_t* data,
                  DWORD* cb_data) const;
  // Typed reads; nullopt when the value is missing, has another type, or
  // (for strings) needs more than max_bytes bytes with its NUL.
  std::optional<std::wstring> QueryString(const RegKey& key, std::wstring_view name,
                                          DWORD max_bytes = 0xFFFFFFFF) const;  // SZ or EXPAND_SZ
  std::optional<DWORD> QueryDword(const RegKey& key, std::wstring_view name) const;
  std::optional<std::vector<std::uint8_t>> QueryBinary(const RegKey& key,
                                                       std::wstring_view name) const;  // any type
  std::optional<RegValue> QueryRaw(const RegKey& key, std::wstring_view name) const;

  LONG SetValue(const RegKey& key, std::wstring_view name, DWORD type, const std::uint8_t* data,
                DWORD cb_data);
  LONG SetString(const RegKey& key, std::wstring_view name, std::wstring_view text,
                 DWORD type = REG_SZ);
  LONG SetDword(const RegKey& key, std::wstring_view name, DWORD value);
  LONG SetBinary(const RegKey& key, std::wstring_view name, const std::vector<std::uint8_t>& data);
  LONG DeleteValue(const RegKey& key, std::wstring_view name);
  // Deletes `subkey` of `parent` with everything below it.
  LONG DeleteKey(const RegKey& parent, std::wstring_view subkey);

  // RegEnumKeyEx: subkeys in case-insensitive name order. A name that needs
  // more than cch_max characters with its NUL gives ERROR_MORE_DATA.
  LONG EnumKey(const RegKey& key, DWORD index, std::wstring& name, DWORD cch_max = 256) const;
  // RegEnumValue: values in the order they were first set.
  LONG EnumValue(const RegKey& key, DWORD index, RegValue& value) const;
  LONG QueryInfoKey(const RegKey& key, DWORD* subkeys, DWORD* values) const;

  // Writes the whole registry to its backing file crash-safely (temp file in
  // the same folder, fsync, rename): after a crash the file is the old or
  // the new one, never a mix. Saves of one file by any process take turns
  // (WriterLock), and each first removes the temp files of saves that died.
  // A registry without a file succeeds at once.
  LONG Flush();
  LONG SaveAs(const std::filesystem::path& file);
  const std::filesystem::path& BackingFile() const { return file_; }
  // How Load decoded the file (UTF-8 for a registry made in memory).
  const RegTextEncoding& SourceEncoding() const { return encoding_; }

  // The registry, or one key and its subtree, as a "Windows Registry Editor
  // Version 5.00" text in UTF-8: keys and values in enumeration order,
  // strings as "name"="text", dwords as dword:%08x, binary as hex:, other
  // types as hex(N):.
  std::string ExportText() const;
  // The same text handed to `sink` a piece at a time, for output too large
  // to hold whole.
  void ExportText(const std::function<void(std::string_view)>& sink) const;
  std::optional<std::string> ExportText(RootKey root, std::wstring_view subkey) const;
  // An open key and its subtree as that text, `path` naming the key; empty
  // when the key is not an open key of this registry.
  std::string ExportText(const RegKey& key, std::wstring_view path) const;

 private:
  friend struct detail::RegAccess;

  // CreateKey and SetValue with the names in Latin-1, a character per
  // byte: the .reg reader hands the names of its ASCII lines over as the
  // file has them.
  LONG CreateKeyLatin1(const RegKey& parent, std::string_view subkey, RegKey& out);
  LONG SetValueLatin1(const RegKey& key, std::string_view name, DWORD type,
                      const std::uint8_t* data, DWORD cb_data);
  template <typename Path>
  LONG CreateKeyFrom(const RegKey& parent, Path subkey, RegKey& out, bool* created);
  template <typename Name>
  LONG SetValueNamed(const RegKey& key, Name name, DWORD type, const std::uint8_t* data,
                     DWORD cb_data);
  LONG Save(const std::filesystem::path& file) const;
  void LeaveKeysForFirstUse(std::shared_ptr<const detail::RegSource> source,
                            std::size_t piece_bytes);
  // Parses the kept source now when its keys were left for first use.
  // Called with mutex_ held by everything that reads or changes keys.
  void BuildPendingKeys() const;
  void WriteAll(detail::RegTextOut& out) const;

  mutable std::recursive_mutex mutex_;
  // Open keys share the store, so a key outlives a deletion (and the
  // registry) for as long as it is open.
  std::shared_ptr<detail::RegStore> store_;
  std::shared_ptr<detail::RegNode> roots_[3];
  std::filesystem::path file_;
  RegTextEncoding encoding_;
  // The text the registry was loaded from.
  std::shared_ptr<const detail::RegSource> source_;
  // The keys of source_ are not built yet (see BuildKeys::kOnFirstUse).
  mutable bool keys_pending_ = false;
  std::size_t pending_piece_bytes_ = kRegPieceBytes;
};

}  // namespace ce
