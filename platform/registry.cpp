/*
 * Carries out the registry's operations on a shared node store and moves its text between .reg
 * files and that store. An operation on a key takes mutex_, has any pending keys built, and checks
 * the handle before it reads or changes the node. Load and Parse either fill a new registry at
 * once or keep the text in source_ and leave its keys for the first call that needs them; until
 * then a whole export is that text. Flush and SaveAs both go through Save, which exports and
 * replaces the file. Methods call one another with mutex_ held, so it has to be recursive.
 */
#include "platform/registry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/image_file.h"
#include "platform/program_exit.h"
#include "platform/reg_export_form.h"
#include "platform/reg_file.h"
#include "platform/reg_source.h"
#include "platform/reg_store.h"
#include "platform/reg_text.h"
#include "platform/text.h"

namespace ce {

namespace {

using detail::RegNode;

// Indexed by the value of RootKey, as roots_ is, so the order here must stay that of the enum.
constexpr const char* kRootNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                      "HKEY_CLASSES_ROOT"};

// A character of a name given as text: wide, or Latin-1 bytes.
char32_t CodePointOf(wchar_t ch) { return static_cast<char32_t>(ch); }
// The step through unsigned char keeps a byte from 0x80 up positive: 0xE9 becomes U+00E9, where a
// signed char would extend to 0xFFFFFFE9.
char32_t CodePointOf(char ch) { return static_cast<unsigned char>(ch); }

// Key and value names take printable characters only: a control character
// could not be written back to the .reg file.
template <typename Name>
bool IsValidName(Name name, std::size_t max_chars) {
  // An empty name passes this function. CheckPath refuses empty components itself, while a value
  // may have an empty name.
  if (name.size() > max_chars) return false;  // each character is at least one UTF-16 unit
  std::size_t units = 0;
  for (auto ch : name) {
    const char32_t cp = CodePointOf(ch);
    if (cp < 0x20 || cp == 0x7F) return false;
    // The limit is in UTF-16 units, and a character above U+FFFF takes two. 200 such characters in
    // a 32-bit wchar_t pass the size test above but count as 400 units and fail a limit of 255.
    units += cp >= 0x10000 && cp <= 0x10FFFF ? 2 : 1;
  }
  return units <= max_chars;
}

// Checks "a\b\c" and counts its components; an empty path has none. An
// empty component ("a\\b", a leading or trailing '\') or a bad name fails.
template <typename Path>
bool CheckPath(Path path, std::size_t& parts) {
  // The count means something only when the result is true; after a failure it holds the
  // components passed so far.
  parts = 0;
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = path.find('\\', start);
    const Path part = path.substr(start, sep == Path::npos ? Path::npos : sep - start);
    if (part.empty() || !IsValidName(part, kMaxKeyNameChars)) return false;
    ++parts;
    if (sep == Path::npos) break;
    // For "a\" start becomes 2, the size of the path. substr still accepts that position and gives
    // an empty part, so the next round refuses the trailing separator.
    start = sep + 1;
  }
  // This bounds the path alone. CreateKeyFrom adds the depth of the parent, which is not known
  // here.
  return parts <= kMaxKeyDepth;
}

// Calls step(component) for each component of a checked path, stopping at
// the first that returns false.
template <typename Path, typename Step>
void ForEachComponent(Path path, Step step) {
  std::size_t start = 0;
  // An empty path makes no call, so callers stay at the key they started from. For "a\b" the
  // components start at 0 and 2; then start becomes 4, past the size of 3, and the loop ends.
  while (start <= path.size() && !path.empty()) {
    std::size_t sep = path.find('\\', start);
    if (sep == Path::npos) sep = path.size();
    if (!step(path.substr(start, sep - start))) return;
    start = sep + 1;
  }
}

// Counts the steps up to the root, which itself has depth 0.
std::size_t Depth(const RegNode* node) {
  std::size_t depth = 0;
  for (; node->parent != nullptr; node = node->parent) ++depth;
  return depth;
}

// Copies the name and the bytes out of the slot, so the result does not depend on the store once
// the lock is released.
RegValue ToValue(const detail::RegValueSlot& slot) {
  return RegValue{slot.name.ToWide(), slot.type,
                  std::vector<std::uint8_t>(slot.data, slot.data + slot.size)};
}

// Checks a handle given to an operation: open, ours, and not deleted.
LONG CheckNode(const std::shared_ptr<RegNode>& handle,
               const std::shared_ptr<detail::RegStore>& store) {
  // A handle of this registry shares the ownership of its store.
  if (handle == nullptr || handle.owner_before(store) || store.owner_before(handle)) {
    // owner_before compares the shared ownership, not the node addresses, so a key of another
    // Registry is refused although its node exists. The null test also guards the read of deleted
    // below.
    return ERROR_INVALID_HANDLE;
  }
  if (handle->deleted) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Zero maps to success, so Save can pass on the result of a write without testing it first. An
// errno not listed, such as EIO, becomes ERROR_INVALID_FUNCTION.
LONG ErrnoToError(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace

const char* RootKeyName(RootKey root) { return kRootNames[static_cast<int>(root)]; }

// Takes a root name alone: "hklm" gives LocalMachine, but "HKLM\Software" matches nothing, so a
// caller must cut the path off first.
std::optional<RootKey> ParseRootKey(std::wstring_view name) {
  static constexpr struct {
    const wchar_t* full;
    const wchar_t* brief;
    RootKey root;
  } kRoots[] = {{L"HKEY_LOCAL_MACHINE", L"HKLM", RootKey::LocalMachine},
                {L"HKEY_CURRENT_USER", L"HKCU", RootKey::CurrentUser},
                {L"HKEY_CLASSES_ROOT", L"HKCR", RootKey::ClassesRoot}};
  // Files nearly always spell the name out in capitals.
  for (const auto& r : kRoots) {
    if (name == r.full) return r.root;
  }
  // Short names and other spellings are tried only after every exact match has failed, which
  // spares the usual file the case folding.
  for (const auto& r : kRoots) {
    if (EqualsNoCase(name, r.full) || EqualsNoCase(name, r.brief)) return r.root;
  }
  return std::nullopt;
}

std::optional<RootKey> ParseRootKey(std::string_view name) {
  const auto ascii_upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  };
  const auto same_no_case = [&](std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
             return ascii_upper(x) == ascii_upper(y);
           });
  };
  static constexpr struct {
    std::string_view full;
    std::string_view brief;
    RootKey root;
  } kRoots[] = {{"HKEY_LOCAL_MACHINE", "HKLM", RootKey::LocalMachine},
                {"HKEY_CURRENT_USER", "HKCU", RootKey::CurrentUser},
                {"HKEY_CLASSES_ROOT", "HKCR", RootKey::ClassesRoot}};
  for (const auto& r : kRoots) {
    if (name == r.full) return r.root;
  }
  for (const auto& r : kRoots) {
    if (same_no_case(name, r.full) || same_no_case(name, r.brief)) return r.root;
  }
  return std::nullopt;
}

Registry::Registry() : store_(std::make_shared<detail::RegStore>()) {
  // The aliasing constructor points at a root node but shares the count of store_. A handle
  // therefore keeps the whole store alive, no node is deleted on its own, and CheckNode can
  // recognise the owner.
  for (int i = 0; i < 3; ++i) roots_[i] = std::shared_ptr<RegNode>(store_, store_->Root(i));
}

Registry::~Registry() = default;

// Takes no lock and builds no keys: roots_ is set in the constructor and the methods here leave it
// alone. Fetching a root thus does not end the deferral of the keys.
RegKey Registry::Root(RootKey root) const {
  RegKey key;
  key.node_ = roots_[static_cast<int>(root)];
  return key;
}

LONG Registry::OpenKey(RootKey root, std::wstring_view subkey, RegKey& out) const {
  return OpenKey(Root(root), subkey, out);
}

LONG Registry::OpenKey(const RegKey& parent, std::wstring_view subkey, RegKey& out) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = parent.node_.get();
  if (LONG rc = CheckNode(parent.node_, store_); rc != ERROR_SUCCESS) return rc;
  std::size_t parts = 0;
  if (!CheckPath(subkey, parts)) return ERROR_INVALID_PARAMETER;
  RegNode* current = node;
  ForEachComponent(subkey, [&](std::wstring_view part) {
    current = store_->FindChild(current, part);
    // Stops at the first missing component, so FindChild is not asked to search below a null node.
    return current != nullptr;
  });
  if (current == nullptr) return ERROR_FILE_NOT_FOUND;
  // With an empty subkey the parent's handle is shared as it is. On every error return above, out
  // keeps what it held before.
  if (current == node) {
    out.node_ = parent.node_;
  } else {
    out.node_ = std::shared_ptr<RegNode>(store_, current);
  }
  return ERROR_SUCCESS;
}

LONG Registry::CreateKey(RootKey root, std::wstring_view subkey, RegKey& out, bool* created) {
  return CreateKey(Root(root), subkey, out, created);
}

LONG Registry::CreateKey(const RegKey& parent, std::wstring_view subkey, RegKey& out,
                         bool* created) {
  return CreateKeyFrom(parent, subkey, out, created);
}

LONG Registry::CreateKeyLatin1(const RegKey& parent, std::string_view subkey, RegKey& out) {
  return CreateKeyFrom(parent, subkey, out, nullptr);
}

template <typename Path>
LONG Registry::CreateKeyFrom(const RegKey& parent, Path subkey, RegKey& out, bool* created) {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  // Cleared before the checks, so a caller that ignores the error code does not read a stale true.
  if (created != nullptr) *created = false;
  RegNode* node = parent.node_.get();
  if (LONG rc = CheckNode(parent.node_, store_); rc != ERROR_SUCCESS) return rc;
  std::size_t parts = 0;
  if (!CheckPath(subkey, parts)) return ERROR_INVALID_PARAMETER;
  // Checked before the first component is added, so a refused path leaves no partial chain of keys
  // behind. A parent at depth 510 takes two more components; three would make 513, over the limit
  // of 512.
  if (Depth(node) + parts > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  RegNode* current = node;
  bool made = false;
  ForEachComponent(subkey, [&](Path part) {
    bool added = false;
    current = store_->FindOrAddChild(current, part, &added);
    // True when at least one component was new: "a\b" with only "a" present reports true, and a
    // path that exists in full, or an empty one, reports false.
    made = made || added;
    return true;
  });
  if (created != nullptr) *created = made;
  if (current == node) {
    out.node_ = parent.node_;
  } else {
    out.node_ = std::shared_ptr<RegNode>(store_, current);
  }
  return ERROR_SUCCESS;
}

LONG Registry::QueryValue(const RegKey& key, std::wstring_view name, DWORD* type,
                          std::uint8_t* data, DWORD* cb_data) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  // A buffer without a size cannot be bounded, so this is refused before the value is looked up.
  if (data != nullptr && cb_data == nullptr) return ERROR_INVALID_PARAMETER;
  const detail::RegValueSlot* value = store_->FindValue(node, name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  const DWORD size = value->size;
  // With neither a buffer nor a size the call serves as a test for the value, and may still have
  // delivered its type.
  if (cb_data == nullptr) return ERROR_SUCCESS;
  if (data != nullptr) {
    // A 10-byte value and a 4-byte buffer give ERROR_MORE_DATA with 10 in *cb_data; the buffer is
    // not touched, though *type is already set.
    if (*cb_data < size) {
      *cb_data = size;
      return ERROR_MORE_DATA;
    }
    std::copy(value->data, value->data + size, data);
  }
  *cb_data = size;
  return ERROR_SUCCESS;
}

std::optional<std::wstring> Registry::QueryString(const RegKey& key, std::wstring_view name,
                                                  DWORD max_bytes) const {
  std::lock_guard lock(mutex_);
  auto value = QueryRaw(key, name);
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  // Compares stored bytes, not characters: "abc" with its NUL takes 8 bytes, so a max_bytes of 7
  // gives nullopt.
  if (value->data.size() > max_bytes) return std::nullopt;
  return Utf16LeToWide(value->data);
}

std::optional<DWORD> Registry::QueryDword(const RegKey& key, std::wstring_view name) const {
  auto value = QueryRaw(key, name);
  // SetValue does not tie a type to a length, so a REG_DWORD may hold some other number of bytes;
  // this test keeps the reads below inside the data.
  if (!value || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
  const auto& d = value->data;
  // Bytes 78 56 34 12 give 0x12345678. Each is widened to DWORD before its shift, since a plain
  // byte would promote to a signed int and could overflow at 24 bits.
  return DWORD{d[0]} | (DWORD{d[1]} << 8) | (DWORD{d[2]} << 16) | (DWORD{d[3]} << 24);
}

std::optional<std::vector<std::uint8_t>> Registry::QueryBinary(const RegKey& key,
                                                               std::wstring_view name) const {
  auto value = QueryRaw(key, name);
  if (!value) return std::nullopt;
  // The move is explicit because data is a member of value, and a return moves by itself only from
  // a whole local.
  return std::move(value->data);
}

std::optional<RegValue> Registry::QueryRaw(const RegKey& key, std::wstring_view name) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  // A closed or foreign handle, a deleted key and a missing value all end as nullopt; a caller
  // that must tell them apart needs QueryValue.
  if (CheckNode(key.node_, store_) != ERROR_SUCCESS) return std::nullopt;
  const detail::RegValueSlot* value = store_->FindValue(node, name);
  if (value == nullptr) return std::nullopt;
  return ToValue(*value);
}

LONG Registry::SetValue(const RegKey& key, std::wstring_view name, DWORD type,
                        const std::uint8_t* data, DWORD cb_data) {
  return SetValueNamed(key, name, type, data, cb_data);
}

LONG Registry::SetValueLatin1(const RegKey& key, std::string_view name, DWORD type,
                              const std::uint8_t* data, DWORD cb_data) {
  return SetValueNamed(key, name, type, data, cb_data);
}

template <typename Name>
LONG Registry::SetValueNamed(const RegKey& key, Name name, DWORD type, const std::uint8_t* data,
                             DWORD cb_data) {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  if (!IsValidName(name, kMaxValueNameChars)) return ERROR_INVALID_PARAMETER;
  // Null data is allowed for an empty value, which SetBinary relies on: data() of an empty vector
  // may be null.
  if (data == nullptr && cb_data != 0) return ERROR_INVALID_PARAMETER;
  // Re-setting keeps the value's place and the case it was first written in.
  store_->SetValue(node, name, type, data, cb_data);
  return ERROR_SUCCESS;
}

LONG Registry::SetString(const RegKey& key, std::wstring_view name, std::wstring_view text,
                         DWORD type) {
  const auto bytes = WideToUtf16Le(text, true);
  return SetValue(key, name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG Registry::SetDword(const RegKey& key, std::wstring_view name, DWORD value) {
  // Built by shifts, so the stored order is little-endian on any host and matches what QueryDword
  // puts together.
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return SetValue(key, name, REG_DWORD, bytes, 4);
}

LONG Registry::SetBinary(const RegKey& key, std::wstring_view name,
                         const std::vector<std::uint8_t>& data) {
  return SetValue(key, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

LONG Registry::DeleteValue(const RegKey& key, std::wstring_view name) {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  return store_->DeleteValue(node, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Registry::DeleteKey(const RegKey& parent, std::wstring_view subkey) {
  std::lock_guard lock(mutex_);
  RegKey target;
  // The lock taken above is held across the lookup and the detach, so no other thread can change
  // the key in between.
  if (LONG rc = OpenKey(parent, subkey, target); rc != ERROR_SUCCESS) return rc;
  RegNode* node = target.node_.get();
  // An empty subkey makes the target parent itself, so this is reached when parent is a root. Any
  // other parent given with an empty subkey is deleted along with its subtree.
  if (node->parent == nullptr) return ERROR_ACCESS_DENIED;  // a root stays
  store_->Detach(node);
  return ERROR_SUCCESS;
}

LONG Registry::EnumKey(const RegKey& key, DWORD index, std::wstring& name, DWORD cch_max) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  // An index is a place in the current order, not a lasting name: a new subkey that sorts earlier
  // moves the later ones up by one.
  if (index >= node->child_count) return ERROR_NO_MORE_ITEMS;
  const detail::RegName& child = node->children[index]->name;
  // The added 1 is the NUL, so the longest name of 255 units just fits the default cch_max of 256.
  // On failure name is left unchanged.
  if (detail::Utf16Length(child) + 1 > cch_max) return ERROR_MORE_DATA;
  name = child.ToWide();
  return ERROR_SUCCESS;
}

LONG Registry::EnumValue(const RegKey& key, DWORD index, RegValue& value) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  if (index >= node->value_count) return ERROR_NO_MORE_ITEMS;
  value = ToValue(node->values[index]);
  return ERROR_SUCCESS;
}

LONG Registry::QueryInfoKey(const RegKey& key, DWORD* subkeys, DWORD* values) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(key.node_, store_); rc != ERROR_SUCCESS) return rc;
  if (subkeys != nullptr) *subkeys = node->child_count;
  if (values != nullptr) *values = node->value_count;
  return ERROR_SUCCESS;
}

std::unique_ptr<Registry> Registry::Parse(std::string_view bytes, const std::string& name,
                                          ParseError* error, std::size_t piece_bytes,
                                          BuildKeys when) {
  auto reg = std::make_unique<Registry>();
  auto source = detail::RegSource::Copy(bytes);
  // Deferral needs text that is exactly what an export would write, because that text stands in
  // for the export until the keys are built. Other text is parsed now, whatever the caller asked
  // for.
  if (when == BuildKeys::kOnFirstUse && detail::IsRegExportText(source->Text(), piece_bytes)) {
    reg->LeaveKeysForFirstUse(std::move(source), piece_bytes);
    return reg;
  }
  ParseError local;
  // The last argument tells the parser that the text will be kept, as keep_source does in Load.
  // After an error the partly filled registry is destroyed with reg.
  if (!ParseRegTextInPieces(source->Text(), name, *reg, error != nullptr ? error : &local,
                            &reg->encoding_, piece_bytes, true)) {
    return nullptr;
  }
  // No backing file is set on a parsed registry, so Flush succeeds without writing until SaveAs
  // gives it one.
  reg->source_ = std::move(source);
  return reg;
}

std::unique_ptr<Registry> Registry::Load(const std::filesystem::path& file, ParseError* error,
                                         BuildKeys when) {
  ParseError local;
  ParseError* err = error != nullptr ? error : &local;
  std::string why;
  const int fd =
      OpenImageFile(file.parent_path(), file.filename().string(), kMaxImageFileBytes, &why);
  if (fd < 0) {
    *err = ParseError{file.string(), 0, "", why};
    return nullptr;
  }
  // A program that ends without teardown ends soon after: it may map.
  auto source = detail::RegSource::Read(fd, kMaxImageFileBytes, EndsWithoutTeardown(), &why);
  ::close(fd);
  // The descriptor is closed before this test, so both outcomes release it; a mapping stays valid
  // after the close.
  if (!source) {
    *err = ParseError{file.string(), 0, "", why};
    return nullptr;
  }
  // Mapped bytes cost nothing to keep. A copy would add the file's size to
  // a registry that a long-running program holds; without it an export
  // writes every key from its values, which gives the same bytes.
  const bool keep_source = source->Mapped();
  auto reg = std::make_unique<Registry>();
  // Pending keys exist only as text, so deferral requires a source that is kept. A file that was
  // copied instead of mapped is parsed at once, even with kOnFirstUse.
  if (keep_source && when == BuildKeys::kOnFirstUse && detail::IsRegExportText(source->Text())) {
    reg->file_ = file;
    reg->LeaveKeysForFirstUse(std::move(source), kRegPieceBytes);
    return reg;
  }
  if (!ParseRegTextInPieces(source->Text(), file.string(), *reg, err, &reg->encoding_,
                            kRegPieceBytes, keep_source)) {
    return nullptr;
  }
  reg->file_ = file;
  // When it is not kept, the source is released on return and source_ stays null, which the export
  // code tests for.
  if (keep_source) reg->source_ = std::move(source);
  return reg;
}

LONG Registry::Flush() {
  std::lock_guard lock(mutex_);
  if (file_.empty()) return ERROR_SUCCESS;
  return Save(file_);
}

LONG Registry::SaveAs(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  const LONG rc = Save(file);
  // Changed only after a successful save, so after a failed one Flush still writes to the former
  // file.
  if (rc == ERROR_SUCCESS) file_ = file;
  return rc;
}

LONG Registry::Save(const std::filesystem::path& file) const {
  // A link is saved through to its file, whose folder holds the temp files
  // and the lock that every writer of that file shares, by whatever path.
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(file, ec)) {
    // If the link leads nowhere, canonical sets ec and the path is used as given.
    if (auto real = std::filesystem::canonical(file, ec); !ec) target = std::move(real);
  }
  // Under the writers' lock no other save is in progress, so any temp file
  // of this one is left over from a save that died.
  WriterLock writers(target);
  if (!writers.Held()) return ErrnoToError(writers.Error());
  RemoveStaleTempFiles(target);
  // Runs under the mutex_ that Flush or SaveAs holds. Pending keys are not built for it: the
  // source text is written out directly. Replacing the file by rename matters here, as writing in
  // place would change the bytes that a mapped source_ still shows.
  return ErrnoToError(WriteFileAtomically(target, ExportText()));
}

void Registry::LeaveKeysForFirstUse(std::shared_ptr<const detail::RegSource> source,
                                    std::size_t piece_bytes) {
  // Export text is UTF-8 without a mark (encoding_ says so already), and
  // parses without an error.
  source_ = std::move(source);
  pending_piece_bytes_ = piece_bytes;
  // No lock is needed, because Load and Parse call this on a registry they have not yet returned
  // to anyone.
  keys_pending_ = true;
}

void Registry::BuildPendingKeys() const {
  if (!keys_pending_) return;
  // Cleared before the parse, not after: the reader adds keys and values through methods that call
  // this one again, and with the flag still set they would start the parse over without end.
  keys_pending_ = false;
  // Every registry is made non-const (by Load or Parse), so the keys may be
  // built through it. The text is export text: it parses without an error,
  // and its encoding is the UTF-8 that encoding_ already says.
  ParseError error;
  RegTextEncoding encoding;
  ParseRegTextInPieces(source_->Text(), file_.string(), const_cast<Registry&>(*this), &error,
                       &encoding, pending_piece_bytes_, true);
}

std::string Registry::ExportText() const {
  std::lock_guard lock(mutex_);
  if (keys_pending_) return std::string(source_->Text());
  detail::RegTextOut out;
  WriteAll(out);
  out.Flush();
  // out.text is a member, so without the move the whole text would be copied.
  return std::move(out.text);
}

// The sink runs with mutex_ held, so other threads that use this registry wait until it returns.
// While keys are pending it gets the whole text in a single call.
void Registry::ExportText(const std::function<void(std::string_view)>& sink) const {
  std::lock_guard lock(mutex_);
  if (keys_pending_) {
    sink(source_->Text());
    return;
  }
  detail::RegTextOut out;
  out.sink = &sink;
  WriteAll(out);
  out.Flush();
}

void Registry::WriteAll(detail::RegTextOut& out) const {
  // Gives the tree writer the loaded text to draw on; without it every key is written from its
  // values, with the same bytes as the result.
  if (source_) out.source = source_->Text();
  detail::AppendRegHeader(out.text);
  for (const auto& root : roots_) detail::AppendRegTree(out, *root, root->name.ToWide());
}

std::string Registry::ExportText(const RegKey& key, std::wstring_view path) const {
  std::lock_guard lock(mutex_);
  BuildPendingKeys();
  const RegNode* node = key.node_.get();
  // The path is only the heading to print and is not compared with the key, so the handle alone
  // decides what is exported.
  if (CheckNode(key.node_, store_) != ERROR_SUCCESS) return {};
  detail::RegTextOut out;
  if (source_) out.source = source_->Text();
  detail::AppendRegHeader(out.text);
  detail::AppendRegTree(out, *node, path);
  out.Flush();
  return std::move(out.text);
}

std::optional<std::string> Registry::ExportText(RootKey root, std::wstring_view subkey) const {
  std::lock_guard lock(mutex_);
  RegKey key;
  // OpenKey also builds pending keys, and the lock held around both calls keeps the key from being
  // deleted before the export below.
  if (OpenKey(root, subkey, key) != ERROR_SUCCESS) return std::nullopt;
  std::wstring path = Utf8ToWide(RootKeyName(root));
  if (!subkey.empty()) {
    // The path as the keys spell it, not as the caller typed it.
    std::vector<const RegNode*> chain;
    // Collects from the key upwards and stops short of the root, whose name path already holds.
    for (const RegNode* n = key.node_.get(); n->parent != nullptr; n = n->parent)
      chain.push_back(n);
    // Walks the chain backwards to get root-first order. For "software\apps" on keys stored as
    // "Software" and "Apps" the chain is Apps, Software, and the path ends in "\Software\Apps".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += L"\\" + (*it)->name.ToWide();
  }
  return ExportText(key, path);
}

}  // namespace ce
