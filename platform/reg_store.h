// The registry's storage: keys and values laid out in a few large blocks
// rather than a heap object per key and value. A loaded registry is mostly
// read, so keys, names and data are bump-allocated and never freed one by
// one; the whole store goes at once when the registry and its last open
// key are gone. Internal to the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"

namespace ce {

class Registry;

namespace detail {

// Memory handed out in order from large blocks, freed all together.
class RegArena {
 public:
  RegArena() = default;
  RegArena(const RegArena&) = delete;
  RegArena& operator=(const RegArena&) = delete;

  void* Allocate(std::size_t bytes, std::size_t align);
  // T may be a pointer type: the subkey arrays hold pointers.
  template <typename T>
  T* AllocateArray(std::size_t count) {
    return static_cast<T*>(Allocate(kSize<T> * count, alignof(T)));
  }
  // Grows the array `at` of `count` elements to `grown` elements: in place
  // when it was the last thing handed out and its block has room, else as
  // a copy.
  template <typename T>
  T* GrowArray(T* at, std::size_t count, std::size_t grown) {
    auto* end = reinterpret_cast<std::byte*>(at + count);
    if (at != nullptr && end == next_ &&
        kSize<T> * (grown - count) <= static_cast<std::size_t>(end_ - next_)) {
      next_ += kSize<T> * (grown - count);
      return at;
    }
    T* copy = AllocateArray<T>(grown);
    for (std::size_t i = 0; i < count; ++i) copy[i] = at[i];
    return copy;
  }
  // Gives back the end of `at`, `bytes` long, down to `kept` bytes, when
  // it was the last thing handed out; false when it was not.
  bool ShrinkLast(void* at, std::size_t bytes, std::size_t kept) {
    auto* end = static_cast<std::byte*>(at) + bytes;
    if (at == nullptr || end != next_) return false;
    next_ = static_cast<std::byte*>(at) + kept;
    return true;
  }
  // Takes over the blocks of `other`, whose memory then lives as long as
  // this arena; the block being filled here stays the one filled.
  void TakeBlocks(RegArena& other);

 private:
  template <typename T>
  static constexpr std::size_t kSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
};

// A key or value name kept once: a byte per character when every character
// is below U+0100 (nearly every name), else a wchar_t per character.
class RegName {
 public:
  static RegName Store(RegArena& arena, std::wstring_view text);
  // `latin1` holds a character per byte (the .reg reader's ASCII names).
  static RegName Store(RegArena& arena, std::string_view latin1);

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  wchar_t At(std::size_t i) const {
    return wide_ ? static_cast<const wchar_t*>(chars_)[i]
                 : static_cast<wchar_t>(static_cast<const unsigned char*>(chars_)[i]);
  }
  // The bytes when the name is narrow (each a Latin-1 character), else empty.
  std::string_view Narrow() const {
    return wide_ ? std::string_view{} : std::string_view(static_cast<const char*>(chars_), size_);
  }
  bool IsWide() const { return wide_; }
  std::wstring ToWide() const;

 private:
  const void* chars_ = nullptr;
  std::uint32_t size_ : 31 = 0;
  bool wide_ : 1 = false;
};

// The device's case-insensitive order of a stored name against another.
int CompareNoCase(const RegName& a, std::wstring_view b);
int CompareNoCase(const RegName& a, std::string_view latin1);
int CompareNoCase(const RegName& a, const RegName& b);
// The same order of two names held as text.
int CompareFoldedNames(std::wstring_view a, std::wstring_view b);
// The length of the name in UTF-16 code units.
std::size_t Utf16Length(const RegName& name);

struct RegValueSlot {
  RegName name;
  std::uint8_t* data = nullptr;
  DWORD type = 0;
  std::uint32_t size = 0;
};

// One key. Subkeys are kept sorted the way CompareNoCase orders them (the
// enumeration order); values in the order they were first set.
struct RegNode {
  RegName name;
  RegNode* parent = nullptr;  // the key this one is attached to; null for a root or a deleted key
  RegNode** children = nullptr;
  // The room of `children` is not kept: it grows by doubling from four, so
  // it is at least what ChildRoom says.
  std::uint32_t child_count = 0;
  RegValueSlot* values = nullptr;
  std::uint32_t value_count = 0;
  std::uint32_t value_capacity = 0;
  // Where the loaded file has this key's text exactly as the export writes
  // it ("\n[path]\n" and its values), when it has not changed since: the
  // export copies those bytes. Zero size when there is no such text.
  std::uint32_t source_at = 0;
  std::uint32_t source_size = 0;
  bool deleted = false;

  bool HasSource() const { return source_size != 0; }
  void DropSource() { source_size = 0; }
};

// The blocks of one registry and its three roots.
class RegStore {
 public:
  RegStore();
  RegStore(const RegStore&) = delete;
  RegStore& operator=(const RegStore&) = delete;

  RegNode* Root(int index) const { return roots_[index]; }

  // The subkey called `name`, or null.
  RegNode* FindChild(const RegNode* node, std::wstring_view name) const;
  // The subkey called `name`, made when missing (*made says which).
  // Names given as std::string_view are Latin-1, a character per byte.
  RegNode* FindOrAddChild(RegNode* node, std::wstring_view name, bool* made);
  RegNode* FindOrAddChild(RegNode* node, std::string_view latin1, bool* made);
  // Detaches `node` from its parent and marks it and everything below it
  // deleted; open handles keep the memory.
  void Detach(RegNode* node);

  RegValueSlot* FindValue(RegNode* node, std::wstring_view name);
  RegValueSlot* FindValue(RegNode* node, std::string_view latin1);
  // Sets a value, keeping its place and the case of its name when it exists.
  void SetValue(RegNode* node, std::wstring_view name, DWORD type, const std::uint8_t* data,
                std::uint32_t size);
  void SetValue(RegNode* node, std::string_view latin1, DWORD type, const std::uint8_t* data,
                std::uint32_t size);
  bool DeleteValue(RegNode* node, std::wstring_view name);
  // The values of `node` are all set for now (a key of a file read): the
  // room kept for more is given back when nothing came after it.
  void TrimValues(RegNode* node);

  // Moves the keys of `piece`, another store, into this one:
  // its memory is taken over, and each of its roots is merged into ours as
  // if its keys and values had been set here after ours. `before_merge`
  // is called for a key of `piece` that meets a key already here, before
  // its values are set on it.
  template <typename BeforeMerge>
  void MergeFrom(RegStore& piece, BeforeMerge before_merge) {
    TakeMemory(piece);
    for (int i = 0; i < 3; ++i) MergeNode(roots_[i], piece.roots_[i], before_merge);
  }

 private:
  template <typename BeforeMerge>
  void MergeNode(RegNode* into, RegNode* from, BeforeMerge& before_merge) {
    // The file's text still says what the key holds when only one of the
    // two has values or text of its own.
    before_merge(into, from);
    const bool into_empty = into->value_count == 0 && !into->HasSource();
    const bool from_empty = from->value_count == 0 && !from->HasSource();
    const RegNode* kept = into_empty ? from : into;
    const std::uint32_t kept_at = kept->source_at;
    const std::uint32_t kept_size = kept->source_size;
    for (std::uint32_t i = 0; i < from->value_count; ++i) {
      const RegValueSlot& value = from->values[i];
      if (value.name.IsWide()) {
        SetValue(into, value.name.ToWide(), value.type, value.data, value.size);
      } else {
        SetValue(into, value.name.Narrow(), value.type, value.data, value.size);
      }
    }
    if (into_empty || from_empty) {
      into->source_at = kept_at;
      into->source_size = kept_size;
    } else {
      into->DropSource();
    }
    for (std::uint32_t i = 0; i < from->child_count; ++i) {
      RegNode* child = from->children[i];
      if (RegNode* same = FindOrAdopt(into, child)) MergeNode(same, child, before_merge);
    }
  }
  void TakeMemory(RegStore& piece);
  // Attaches `child` (of another store) under `node` when no subkey there
  // has its name and returns null; else returns that subkey.
  RegNode* FindOrAdopt(RegNode* node, RegNode* child);

  template <typename Name>
  RegNode* FindOrAddChildNamed(RegNode* node, Name name, bool* made);
  template <typename Name>
  RegValueSlot* FindValueNamed(RegNode* node, Name name);
  template <typename Name>
  void SetValueNamed(RegNode* node, Name name, DWORD type, const std::uint8_t* data,
                     std::uint32_t size);
  template <typename Name>
  RegNode* NewNode(Name name, RegNode* parent);
  void InsertChild(RegNode* node, std::uint32_t at, RegNode* child);
  std::uint8_t* CopyData(const std::uint8_t* data, std::uint32_t size);
  // Large keys get a hash of their value names so that setting many values
  // stays linear.
  using ValueIndex = std::unordered_multimap<std::uint64_t, std::uint32_t>;
  ValueIndex* IndexOf(RegNode* node);

  RegArena arena_;
  // The arrays of subkeys and values, apart from everything else so that
  // the array being filled is usually the last thing handed out and grows
  // in place.
  RegArena arrays_;
  RegNode* roots_[3] = {};
  std::unordered_map<const RegNode*, ValueIndex> value_indexes_;
};

}  // namespace detail
}  // namespace ce
