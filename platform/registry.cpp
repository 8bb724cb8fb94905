#include "platform/registry.h"

#include <cerrno>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/image_file.h"
#include "platform/reg_file.h"
#include "platform/text.h"

namespace ce {
namespace detail {

// One key. Children are keyed by their folded name, which orders them the
// way CompareNoCase does; `order` caches them for enumeration by index.
struct RegNode {
  std::wstring name;
  RegNode* parent = nullptr;  // owner of this node while it is attached
  const Registry* owner = nullptr;
  bool deleted = false;
  std::map<std::wstring, std::shared_ptr<RegNode>> children;
  std::vector<RegNode*> order;
  bool order_valid = true;
  // Values in the order first set. A list, so deleting one does not shift
  // the rest; `value_order` caches positions for enumeration by index.
  std::list<RegValue> values;
  std::unordered_map<std::wstring, std::list<RegValue>::iterator> value_index;  // by folded name
  std::vector<const RegValue*> value_order;
  bool value_order_valid = true;

  const std::vector<RegNode*>& Order() {
    if (!order_valid) {
      order.clear();
      order.reserve(children.size());
      for (auto& [folded, child] : children) order.push_back(child.get());
      order_valid = true;
    }
    return order;
  }
  RegNode* FindChild(std::wstring_view child_name) {
    auto it = children.find(ToUpper(child_name));
    return it == children.end() ? nullptr : it->second.get();
  }
  const RegValue* FindValue(std::wstring_view value_name) const {
    auto it = value_index.find(ToUpper(value_name));
    return it == value_index.end() ? nullptr : &*it->second;
  }
  const std::vector<const RegValue*>& ValueOrder() {
    if (!value_order_valid) {
      value_order.clear();
      value_order.reserve(values.size());
      for (const RegValue& v : values) value_order.push_back(&v);
      value_order_valid = true;
    }
    return value_order;
  }
};

}  // namespace detail

namespace {

using detail::RegNode;

constexpr const char* kRootNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                      "HKEY_CLASSES_ROOT"};

// Key and value names take printable characters only: a control character
// could not be written back to the .reg file.
bool IsValidName(std::wstring_view name, std::size_t max_chars) {
  if (Utf16Length(name) > max_chars) return false;
  for (wchar_t ch : name) {
    if (ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}

// Splits "a\b\c" into its components; an empty path gives none. An empty
// component ("a\\b", a leading or trailing '\') or a bad name fails.
bool SplitPath(std::wstring_view path, std::vector<std::wstring_view>& parts) {
  parts.clear();
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = path.find(L'\\', start);
    const std::wstring_view part =
        path.substr(start, sep == std::wstring_view::npos ? std::wstring_view::npos : sep - start);
    if (part.empty() || !IsValidName(part, kMaxKeyNameChars)) return false;
    parts.push_back(part);
    if (sep == std::wstring_view::npos) break;
    start = sep + 1;
  }
  return parts.size() <= kMaxKeyDepth;
}

std::size_t Depth(const RegNode* node) {
  std::size_t depth = 0;
  for (; node->parent != nullptr; node = node->parent) ++depth;
  return depth;
}

// Marks a detached subtree deleted, without recursion so deep trees are fine.
void MarkDeleted(RegNode* top) {
  std::vector<RegNode*> pending{top};
  while (!pending.empty()) {
    RegNode* node = pending.back();
    pending.pop_back();
    node->deleted = true;
    for (auto& [folded, child] : node->children) pending.push_back(child.get());
  }
}

void RemoveFromParent(RegNode* node) {
  RegNode* parent = node->parent;
  auto it = parent->children.find(ToUpper(node->name));
  std::shared_ptr<RegNode> keep = it->second;  // the subtree lives on while handles hold it
  parent->children.erase(it);
  parent->order_valid = false;
  node->parent = nullptr;
  MarkDeleted(node);
}

// Checks a handle given to an operation: open, ours, and not deleted.
LONG CheckNode(const RegNode* node, const Registry* self) {
  if (node == nullptr || node->owner != self) return ERROR_INVALID_HANDLE;
  if (node->deleted) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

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

std::optional<RootKey> ParseRootKey(std::wstring_view name) {
  static constexpr struct {
    const wchar_t* full;
    const wchar_t* brief;
    RootKey root;
  } kRoots[] = {{L"HKEY_LOCAL_MACHINE", L"HKLM", RootKey::LocalMachine},
                {L"HKEY_CURRENT_USER", L"HKCU", RootKey::CurrentUser},
                {L"HKEY_CLASSES_ROOT", L"HKCR", RootKey::ClassesRoot}};
  for (const auto& r : kRoots) {
    if (EqualsNoCase(name, r.full) || EqualsNoCase(name, r.brief)) return r.root;
  }
  return std::nullopt;
}

Registry::Registry() {
  for (int i = 0; i < 3; ++i) {
    roots_[i] = std::make_shared<RegNode>();
    roots_[i]->name = Utf8ToWide(kRootNames[i]);
    roots_[i]->owner = this;
  }
}

Registry::~Registry() = default;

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
  RegNode* node = parent.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  std::vector<std::wstring_view> parts;
  if (!SplitPath(subkey, parts)) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegNode> current = parent.node_;
  for (auto part : parts) {
    auto it = current->children.find(ToUpper(part));
    if (it == current->children.end()) return ERROR_FILE_NOT_FOUND;
    current = it->second;
  }
  out.node_ = std::move(current);
  return ERROR_SUCCESS;
}

LONG Registry::CreateKey(RootKey root, std::wstring_view subkey, RegKey& out, bool* created) {
  return CreateKey(Root(root), subkey, out, created);
}

LONG Registry::CreateKey(const RegKey& parent, std::wstring_view subkey, RegKey& out,
                         bool* created) {
  std::lock_guard lock(mutex_);
  if (created != nullptr) *created = false;
  RegNode* node = parent.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  std::vector<std::wstring_view> parts;
  if (!SplitPath(subkey, parts)) return ERROR_INVALID_PARAMETER;
  if (Depth(node) + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<RegNode> current = parent.node_;
  bool made = false;
  for (auto part : parts) {
    std::wstring folded = ToUpper(part);
    auto it = current->children.find(folded);
    if (it == current->children.end()) {
      auto child = std::make_shared<RegNode>();
      child->name = std::wstring(part);
      child->parent = current.get();
      child->owner = this;
      it = current->children.emplace(std::move(folded), std::move(child)).first;
      current->order_valid = false;
      made = true;
    }
    current = it->second;
  }
  if (created != nullptr) *created = made;
  out.node_ = std::move(current);
  return ERROR_SUCCESS;
}

LONG Registry::QueryValue(const RegKey& key, std::wstring_view name, DWORD* type,
                          std::uint8_t* data, DWORD* cb_data) const {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  if (data != nullptr && cb_data == nullptr) return ERROR_INVALID_PARAMETER;
  const RegValue* value = node->FindValue(name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  const auto size = static_cast<DWORD>(value->data.size());
  if (cb_data == nullptr) return ERROR_SUCCESS;
  if (data != nullptr) {
    if (*cb_data < size) {
      *cb_data = size;
      return ERROR_MORE_DATA;
    }
    std::copy(value->data.begin(), value->data.end(), data);
  }
  *cb_data = size;
  return ERROR_SUCCESS;
}

std::optional<std::wstring> Registry::QueryString(const RegKey& key, std::wstring_view name,
                                                  DWORD max_bytes) const {
  std::lock_guard lock(mutex_);
  auto value = QueryRaw(key, name);
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  if (value->data.size() > max_bytes) return std::nullopt;
  return Utf16LeToWide(value->data);
}

std::optional<DWORD> Registry::QueryDword(const RegKey& key, std::wstring_view name) const {
  auto value = QueryRaw(key, name);
  if (!value || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
  const auto& d = value->data;
  return DWORD{d[0]} | (DWORD{d[1]} << 8) | (DWORD{d[2]} << 16) | (DWORD{d[3]} << 24);
}

std::optional<std::vector<std::uint8_t>> Registry::QueryBinary(const RegKey& key,
                                                               std::wstring_view name) const {
  auto value = QueryRaw(key, name);
  if (!value) return std::nullopt;
  return std::move(value->data);
}

std::optional<RegValue> Registry::QueryRaw(const RegKey& key, std::wstring_view name) const {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (CheckNode(node, this) != ERROR_SUCCESS) return std::nullopt;
  const RegValue* value = node->FindValue(name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

LONG Registry::SetValue(const RegKey& key, std::wstring_view name, DWORD type,
                        const std::uint8_t* data, DWORD cb_data) {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  if (!IsValidName(name, kMaxValueNameChars)) return ERROR_INVALID_PARAMETER;
  if (data == nullptr && cb_data != 0) return ERROR_INVALID_PARAMETER;
  std::vector<std::uint8_t> bytes(data, data + cb_data);
  std::wstring folded = ToUpper(name);
  auto it = node->value_index.find(folded);
  if (it != node->value_index.end()) {
    // Re-setting keeps the value's place and the case it was first written in.
    RegValue& value = *it->second;
    value.type = type;
    value.data = std::move(bytes);
    return ERROR_SUCCESS;
  }
  node->values.push_back(RegValue{std::wstring(name), type, std::move(bytes)});
  node->value_index.emplace(std::move(folded), std::prev(node->values.end()));
  node->value_order_valid = false;
  return ERROR_SUCCESS;
}

LONG Registry::SetString(const RegKey& key, std::wstring_view name, std::wstring_view text,
                         DWORD type) {
  const auto bytes = WideToUtf16Le(text, true);
  return SetValue(key, name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG Registry::SetDword(const RegKey& key, std::wstring_view name, DWORD value) {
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
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  auto it = node->value_index.find(ToUpper(name));
  if (it == node->value_index.end()) return ERROR_FILE_NOT_FOUND;
  node->values.erase(it->second);
  node->value_index.erase(it);
  node->value_order_valid = false;
  return ERROR_SUCCESS;
}

LONG Registry::DeleteKey(const RegKey& parent, std::wstring_view subkey) {
  std::lock_guard lock(mutex_);
  RegKey target;
  if (LONG rc = OpenKey(parent, subkey, target); rc != ERROR_SUCCESS) return rc;
  RegNode* node = target.node_.get();
  if (node->parent == nullptr) return ERROR_ACCESS_DENIED;  // a root stays
  RemoveFromParent(node);
  return ERROR_SUCCESS;
}

LONG Registry::EnumKey(const RegKey& key, DWORD index, std::wstring& name, DWORD cch_max) const {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  const auto& order = node->Order();
  if (index >= order.size()) return ERROR_NO_MORE_ITEMS;
  const std::wstring& child = order[index]->name;
  if (Utf16Length(child) + 1 > cch_max) return ERROR_MORE_DATA;
  name = child;
  return ERROR_SUCCESS;
}

LONG Registry::EnumValue(const RegKey& key, DWORD index, RegValue& value) const {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  const auto& order = node->ValueOrder();
  if (index >= order.size()) return ERROR_NO_MORE_ITEMS;
  value = *order[index];
  return ERROR_SUCCESS;
}

LONG Registry::QueryInfoKey(const RegKey& key, DWORD* subkeys, DWORD* values) const {
  std::lock_guard lock(mutex_);
  RegNode* node = key.node_.get();
  if (LONG rc = CheckNode(node, this); rc != ERROR_SUCCESS) return rc;
  if (subkeys != nullptr) *subkeys = static_cast<DWORD>(node->children.size());
  if (values != nullptr) *values = static_cast<DWORD>(node->values.size());
  return ERROR_SUCCESS;
}

std::unique_ptr<Registry> Registry::Parse(std::string_view bytes, const std::string& name,
                                          ParseError* error) {
  auto reg = std::make_unique<Registry>();
  ParseError local;
  if (!ParseRegText(bytes, name, *reg, error != nullptr ? error : &local, &reg->encoding_)) {
    return nullptr;
  }
  return reg;
}

std::unique_ptr<Registry> Registry::Load(const std::filesystem::path& file, ParseError* error) {
  ParseError local;
  ParseError* err = error != nullptr ? error : &local;
  std::string bytes;
  std::string why;
  if (!ReadImageFile(file.parent_path(), file.filename().string(), kMaxImageFileBytes, bytes,
                     &why)) {
    *err = ParseError{file.string(), 0, "", why};
    return nullptr;
  }
  auto reg = std::make_unique<Registry>();
  if (!ParseRegText(bytes, file.string(), *reg, err, &reg->encoding_)) return nullptr;
  reg->file_ = file;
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
  if (rc == ERROR_SUCCESS) file_ = file;
  return rc;
}

LONG Registry::Save(const std::filesystem::path& file) const {
  // A link is saved through to its file, whose folder holds the temp files
  // and the lock that every writer of that file shares, by whatever path.
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(file, ec)) {
    if (auto real = std::filesystem::canonical(file, ec); !ec) target = std::move(real);
  }
  // Under the writers' lock no other save is in progress, so any temp file
  // of this one is left over from a save that died.
  WriterLock writers(target);
  if (!writers.Held()) return ErrnoToError(writers.Error());
  RemoveStaleTempFiles(target);
  return ErrnoToError(WriteFileAtomically(target, ExportText()));
}

std::string Registry::ExportText() const {
  std::lock_guard lock(mutex_);
  return WriteRegText(*this);
}

std::optional<std::string> Registry::ExportText(RootKey root, std::wstring_view subkey) const {
  std::lock_guard lock(mutex_);
  RegKey key;
  if (OpenKey(root, subkey, key) != ERROR_SUCCESS) return std::nullopt;
  std::wstring path = Utf8ToWide(RootKeyName(root));
  if (!subkey.empty()) {
    // The path as the keys spell it, not as the caller typed it.
    std::vector<const RegNode*> chain;
    for (const RegNode* n = key.node_.get(); n->parent != nullptr; n = n->parent)
      chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += L"\\" + (*it)->name;
  }
  return WriteRegText(*this, key, path);
}

}  // namespace ce
