/*
 * Keeps registry keys and values in bump-allocated blocks, and finds, adds, changes and merges
 * them there. Names are compared and hashed through one case folding, on which the sorted subkey
 * arrays, the binary searches and the value indexes all depend. Changing a key's values drops its
 * link to the loaded text and either updates its value index or throws it away. Merging another
 * store first takes over its memory, then relinks whole subtrees or sets their values again on
 * keys that exist.
 */
#include "platform/reg_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/text.h"

namespace ce::detail {
namespace {

// Blocks start small, for the many small registries (and the pieces of a
// large file), and double every second block up to a megabyte, so the
// block being filled is at most about a third of what the store holds.
constexpr std::size_t kFirstBlockBytes = 16 << 10;
constexpr std::size_t kBlockBytes = 1 << 20;
// Keys with more values than this look names up through a hash.
constexpr std::uint32_t kIndexedValueCount = 16;
constexpr const wchar_t* kRootNames[] = {L"HKEY_LOCAL_MACHINE", L"HKEY_CURRENT_USER",
                                         L"HKEY_CLASSES_ROOT"};

// FoldCase with the ASCII letters done in line: nearly every name is ASCII.
inline wchar_t Fold(wchar_t ch) {
  if (ch < 0x80) return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - 32) : ch;
  return FoldCase(ch);
}

// Takes both names as callables from index to character, so narrow, wide and stored names share
// one order. The first folded difference decides; without one the shorter name comes first, so
// "Run" sorts before "RunOnce".
template <typename A, typename B>
int CompareFolded(const A& a, std::size_t a_size, const B& b, std::size_t b_size) {
  const std::size_t n = std::min(a_size, b_size);
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t x = Fold(a(i));
    const wchar_t y = Fold(b(i));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a_size == b_size) return 0;
  return a_size < b_size ? -1 : 1;
}

// A character of a name given as text: wide, or Latin-1 bytes.
inline wchar_t CharOf(wchar_t ch) { return ch; }
// Where char is signed, a direct cast would extend the sign and byte 0xE9 would not become U+00E9.
inline wchar_t CharOf(char ch) { return static_cast<wchar_t>(static_cast<unsigned char>(ch)); }

// Must agree with the RegName overload below for names that SameName calls equal, because IndexOf
// hashes stored names and FindValueNamed hashes the text asked for. Both need the same folding,
// start value and multiplier.
template <typename Name>
std::uint64_t HashFolded(Name name) {
  std::uint64_t h = 1469598103934665603ull;
  for (auto ch : name) {
    h ^= static_cast<std::uint64_t>(Fold(CharOf(ch)));
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t HashFolded(const RegName& name) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < name.Size(); ++i) {
    h ^= static_cast<std::uint64_t>(Fold(name.At(i)));
    h *= 1099511628211ull;
  }
  return h;
}

template <typename Name>
bool SameName(const RegName& a, Name b) {
  return a.Size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace

namespace {

// The room a children array of `count` subkeys surely has: four, doubled
// as it filled. Less when keys were deleted, which only means the array
// grows a little early.
std::uint32_t ChildRoom(std::uint32_t count) {
  // InsertChild takes the array as full when the count reaches this room: 4 subkeys give 4 and
  // make it grow to 8, while 5 give 8. A result above the real room would let it write past the
  // array.
  return count == 0 ? 0 : std::max(4u, std::bit_ceil(count));
}

// `p` moved up to the next multiple of `align`, a power of two.
std::byte* AlignUp(std::byte* p, std::size_t align) {
  const auto misalign = reinterpret_cast<std::uintptr_t>(p) & (std::uintptr_t{align} - 1);
  return misalign == 0 ? p : p + (align - misalign);
}

}  // namespace

void* RegArena::Allocate(std::size_t bytes, std::size_t align) {
  std::byte* at = next_ == nullptr ? nullptr : AlignUp(next_, align);
  // Blocks filled this way start aligned and have power-of-two sizes, so for alignments up to what
  // new[] gives, rounding up cannot pass end_ and the difference is not negative.
  if (at == nullptr || bytes > static_cast<std::size_t>(end_ - at)) {
    // A request larger than a block gets a block of its own, so the block
    // being filled keeps its free space.
    const std::size_t block_bytes =
        std::min(kBlockBytes, kFirstBlockBytes << std::min<std::size_t>(blocks_.size() / 2, 6));
    // Blocks one and two are 16 KiB, three and four 32 KiB, and from the thirteenth on they are 1
    // MiB. The extra `align` covers the bytes AlignUp may skip at the front.
    const std::size_t size = std::max(block_bytes, bytes + align);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    std::byte* block = blocks_.back().get();
    if (bytes + align > block_bytes) return AlignUp(block, align);
    next_ = block;
    end_ = block + size;
    at = AlignUp(next_, align);
  }
  next_ = at + bytes;
  return at;
}

// Only the owning pointers move, so addresses inside the blocks stay good. `other` must forget its
// fill position, or its next allocation would write into a block it no longer owns.
void RegArena::TakeBlocks(RegArena& other) {
  for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
  other.blocks_.clear();
  other.next_ = other.end_ = nullptr;
}

RegName RegName::Store(RegArena& arena, std::string_view latin1) {
  RegName name;
  name.size_ = static_cast<std::uint32_t>(latin1.size());
  if (latin1.empty()) return name;
  auto* chars = arena.AllocateArray<char>(latin1.size());
  std::memcpy(chars, latin1.data(), latin1.size());
  name.chars_ = chars;
  return name;
}

// One character above U+00FF makes the whole name wide. Otherwise it is narrowed, giving the same
// form as the Latin-1 overload.
RegName RegName::Store(RegArena& arena, std::wstring_view text) {
  RegName name;
  name.size_ = static_cast<std::uint32_t>(text.size());
  name.wide_ = std::any_of(text.begin(), text.end(), [](wchar_t ch) { return ch > 0xFF; });
  if (text.empty()) return name;
  if (name.wide_) {
    auto* chars = arena.AllocateArray<wchar_t>(text.size());
    std::copy(text.begin(), text.end(), chars);
    name.chars_ = chars;
  } else {
    auto* chars = arena.AllocateArray<unsigned char>(text.size());
    std::transform(text.begin(), text.end(), chars,
                   [](wchar_t ch) { return static_cast<unsigned char>(ch); });
    name.chars_ = chars;
  }
  return name;
}

std::wstring RegName::ToWide() const {
  std::wstring out(size_, L'\0');
  for (std::size_t i = 0; i < size_; ++i) out[i] = At(i);
  return out;
}

int CompareNoCase(const RegName& a, std::wstring_view b) {
  return CompareFolded([&](std::size_t i) { return a.At(i); }, a.Size(),
                       [&](std::size_t i) { return b[i]; }, b.size());
}

int CompareNoCase(const RegName& a, std::string_view latin1) {
  if (!a.IsWide()) {
    // Both a byte per character, as nearly every name of a file read is.
    const std::string_view narrow = a.Narrow();
    return CompareFolded([&](std::size_t i) { return CharOf(narrow[i]); }, narrow.size(),
                         [&](std::size_t i) { return CharOf(latin1[i]); }, latin1.size());
  }
  return CompareFolded([&](std::size_t i) { return a.At(i); }, a.Size(),
                       [&](std::size_t i) { return CharOf(latin1[i]); }, latin1.size());
}

int CompareNoCase(const RegName& a, const RegName& b) {
  return CompareFolded([&](std::size_t i) { return a.At(i); }, a.Size(),
                       [&](std::size_t i) { return b.At(i); }, b.Size());
}

int CompareFoldedNames(std::wstring_view a, std::wstring_view b) {
  return CompareFolded([&](std::size_t i) { return a[i]; }, a.size(),
                       [&](std::size_t i) { return b[i]; }, b.size());
}

// A 32-bit wchar_t holds U+1F600 as one character, so a name of just that has Size 1 and length 2.
std::size_t Utf16Length(const RegName& name) {
  std::size_t n = name.Size();
  if (!name.IsWide()) return n;
  for (std::size_t i = 0; i < name.Size(); ++i) {
    const auto ch = static_cast<char32_t>(name.At(i));
    if (ch >= 0x10000 && ch <= 0x10FFFF) ++n;
  }
  return n;
}

RegStore::RegStore() {
  for (int i = 0; i < 3; ++i) roots_[i] = NewNode(std::wstring_view(kRootNames[i]), nullptr);
}

// The name is copied into the arena, so the caller's text need not outlive the call. The node is
// not yet in its parent's array; InsertChild puts it there.
template <typename Name>
RegNode* RegStore::NewNode(Name name, RegNode* parent) {
  auto* node = new (arena_.AllocateArray<RegNode>(1)) RegNode();
  node->name = RegName::Store(arena_, name);
  node->parent = parent;
  return node;
}

RegNode* RegStore::FindChild(const RegNode* node, std::wstring_view name) const {
  RegNode** end = node->children + node->child_count;
  RegNode** it = std::lower_bound(node->children, end, name, [](const RegNode* child, auto key) {
    return CompareNoCase(child->name, key) < 0;
  });
  return it != end && SameName((*it)->name, name) ? *it : nullptr;
}

RegNode* RegStore::FindOrAddChild(RegNode* node, std::wstring_view name, bool* made) {
  return FindOrAddChildNamed(node, name, made);
}

RegNode* RegStore::FindOrAddChild(RegNode* node, std::string_view latin1, bool* made) {
  return FindOrAddChildNamed(node, latin1, made);
}

template <typename Name>
RegNode* RegStore::FindOrAddChildNamed(RegNode* node, Name name, bool* made) {
  *made = false;
  RegNode** end = node->children + node->child_count;
  // Files list keys in order, so a new key usually goes last.
  RegNode** it = end;
  if (node->child_count > 0) {
    // A name past the last subkey is appended without a search. If the last one sorts after it,
    // lower_bound stops there at the latest, so *it can be read: with A and C, B finds C and goes
    // in at 1.
    const int last = CompareNoCase(end[-1]->name, name);
    if (last == 0) return end[-1];
    if (last > 0) {
      it = std::lower_bound(node->children, end, name, [](const RegNode* child, auto key) {
        return CompareNoCase(child->name, key) < 0;
      });
      if (SameName((*it)->name, name)) return *it;
    }
  }
  // An index survives InsertChild, which may move the array and leave `it` pointing into the old
  // one.
  const auto at = static_cast<std::uint32_t>(it - node->children);
  InsertChild(node, at, NewNode(name, node));
  *made = true;
  return node->children[at];
}

// Moves a whole subtree by relinking its top node. This store must already own its memory, hence
// TakeMemory comes first in MergeFrom. The old parent's array is left alone, as MergeNode is still
// walking it.
RegNode* RegStore::FindOrAdopt(RegNode* node, RegNode* child) {
  RegNode** end = node->children + node->child_count;
  RegNode** it = end;
  if (node->child_count > 0 && CompareNoCase(end[-1]->name, child->name) >= 0) {
    it = std::lower_bound(node->children, end, child, [](const RegNode* a, const RegNode* b) {
      return CompareNoCase(a->name, b->name) < 0;
    });
    if (CompareNoCase((*it)->name, child->name) == 0) return *it;
  }
  child->parent = node;
  InsertChild(node, static_cast<std::uint32_t>(it - node->children), child);
  return nullptr;
}

void RegStore::TakeMemory(RegStore& piece) {
  arena_.TakeBlocks(piece.arena_);
  arrays_.TakeBlocks(piece.arrays_);
  // The hashes of large keys stay good: positions in a key do not move.
  value_indexes_.merge(piece.value_indexes_);
}

void RegStore::InsertChild(RegNode* node, std::uint32_t at, RegNode* child) {
  const std::uint32_t room = ChildRoom(node->child_count);
  if (node->child_count == room) {
    node->children = arrays_.GrowArray(node->children, node->child_count, std::max(4u, room * 2));
  }
  std::copy_backward(node->children + at, node->children + node->child_count,
                     node->children + node->child_count + 1);
  node->children[at] = child;
  ++node->child_count;
}

// `node` must be attached, since its parent is followed without a check and a root has none. The
// parent's loaded text stays usable: it covers only that key's own line and values.
void RegStore::Detach(RegNode* node) {
  RegNode* parent = node->parent;
  RegNode** end = parent->children + parent->child_count;
  RegNode** it = std::find(parent->children, end, node);
  std::copy(it + 1, end, it);
  --parent->child_count;
  node->parent = nullptr;
  // Iterative, so that a deep tree is fine.
  std::vector<RegNode*> pending{node};
  while (!pending.empty()) {
    RegNode* n = pending.back();
    pending.pop_back();
    n->deleted = true;
    value_indexes_.erase(n);
    pending.insert(pending.end(), n->children, n->children + n->child_count);
  }
}

// Returns null up to 16 values, and callers then scan. From 17 on, the first lookup builds the
// index and later ones reuse it.
RegStore::ValueIndex* RegStore::IndexOf(RegNode* node) {
  if (node->value_count <= kIndexedValueCount) return nullptr;
  auto [it, made] = value_indexes_.try_emplace(node);
  if (made) {
    it->second.reserve(static_cast<std::size_t>(node->value_count) * 2);
    for (std::uint32_t i = 0; i < node->value_count; ++i)
      it->second.emplace(HashFolded(node->values[i].name), i);
  }
  return &it->second;
}

RegValueSlot* RegStore::FindValue(RegNode* node, std::wstring_view name) {
  return FindValueNamed(node, name);
}

RegValueSlot* RegStore::FindValue(RegNode* node, std::string_view latin1) {
  return FindValueNamed(node, latin1);
}

// The slot returned lies in the values array, so adding or deleting a value on this key can make
// the pointer stale.
template <typename Name>
RegValueSlot* RegStore::FindValueNamed(RegNode* node, Name name) {
  if (ValueIndex* index = IndexOf(node)) {
    auto [first, last] = index->equal_range(HashFolded(name));
    for (auto it = first; it != last; ++it) {
      if (SameName(node->values[it->second].name, name)) return &node->values[it->second];
    }
    return nullptr;
  }
  for (std::uint32_t i = 0; i < node->value_count; ++i) {
    if (SameName(node->values[i].name, name)) return &node->values[i];
  }
  return nullptr;
}

std::uint8_t* RegStore::CopyData(const std::uint8_t* data, std::uint32_t size) {
  if (size == 0) return nullptr;
  auto* copy = arena_.AllocateArray<std::uint8_t>(size);
  std::memcpy(copy, data, size);
  return copy;
}

void RegStore::SetValue(RegNode* node, std::wstring_view name, DWORD type, const std::uint8_t* data,
                        std::uint32_t size) {
  SetValueNamed(node, name, type, data, size);
}

void RegStore::SetValue(RegNode* node, std::string_view latin1, DWORD type,
                        const std::uint8_t* data, std::uint32_t size) {
  SetValueNamed(node, latin1, type, data, size);
}

template <typename Name>
void RegStore::SetValueNamed(RegNode* node, Name name, DWORD type, const std::uint8_t* data,
                             std::uint32_t size) {
  // Happens even when the new data equals the old. MergeNode therefore saves the source range
  // before setting values and puts it back afterwards.
  node->DropSource();
  if (RegValueSlot* slot = FindValue(node, name)) {
    slot->type = type;
    // Data that fits overwrites the old bytes, and memmove lets `data` overlap them. Only the size
    // in use is remembered: going from 8 bytes to 4 and back to 8 takes a fresh copy in the arena.
    if (size <= slot->size) {
      if (size > 0) std::memmove(slot->data, data, size);
    } else {
      slot->data = CopyData(data, size);
    }
    slot->size = size;
    return;
  }
  if (node->value_count == node->value_capacity) {
    const std::uint32_t capacity = std::max<std::uint32_t>(2, node->value_capacity * 2);
    node->values = arrays_.GrowArray(node->values, node->value_count, capacity);
    node->value_capacity = capacity;
  }
  RegValueSlot& slot = node->values[node->value_count];
  slot = RegValueSlot{RegName::Store(arena_, name), CopyData(data, size), type, size};
  ++node->value_count;
  // Updates an existing index but builds none. Adding values one at a time, the 17th leaves the
  // key without an index, and the next lookup builds it from all 17.
  auto found = value_indexes_.find(node);
  if (found != value_indexes_.end())
    found->second.emplace(HashFolded(slot.name), node->value_count - 1);
}

void RegStore::TrimValues(RegNode* node) {
  if (node->value_capacity == node->value_count) return;
  // Succeeds only if this array was the last one arrays_ handed out; otherwise the spare capacity
  // stays. With capacity 8 and 5 values, three slots go back.
  if (arrays_.ShrinkLast(node->values, sizeof(RegValueSlot) * node->value_capacity,
                         sizeof(RegValueSlot) * node->value_count)) {
    node->value_capacity = node->value_count;
    // The whole array was given back, so its address may next belong to another key.
    if (node->value_count == 0) node->values = nullptr;
  }
}

// Later values move down one place, keeping their order. A missing name leaves the loaded text in
// use.
bool RegStore::DeleteValue(RegNode* node, std::wstring_view name) {
  RegValueSlot* slot = FindValue(node, name);
  if (slot == nullptr) return false;
  node->DropSource();
  std::copy(slot + 1, node->values + node->value_count, slot);
  --node->value_count;
  value_indexes_.erase(node);  // positions moved; rebuilt when next needed
  return true;
}

}  // namespace ce::detail
