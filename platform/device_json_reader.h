// Reading device.json's sections: a reader that checks keys and types and
// collects problems with their JSON path, and one reader per section.
// Internal to the device.json parser.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/device_json.h"
#include "platform/json_scan.h"
#include "platform/text.h"

namespace ce::json_read {

// UTF-8 text as device text; most is ASCII, which widens byte by byte.
inline std::wstring WideText(std::string_view utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::wstring(utf8.begin(), utf8.end()) : Utf8ToWide(utf8);
}

// Walks the parsed JSON, collecting every problem with its path.
// The path of a value, such as "processes[3].modules[0].path", spelled
// out only when an error names it: most values have none, and a large file
// has hundreds of thousands of them. A path made from a std::string refers
// to it and must not outlive it.
class ValuePath {
 public:
  // NOLINTBEGIN(google-explicit-constructor): a spelled path stands in for one
  ValuePath(const std::string& spelled) : spelled_(spelled), is_spelled_(true) {}
  ValuePath(const char* spelled) : spelled_(spelled), is_spelled_(true) {}
  // NOLINTEND(google-explicit-constructor)
  ValuePath(const ValuePath& parent, std::size_t index) : parent_(&parent), index_(index) {}
  ValuePath(const ValuePath& parent, std::string_view key)
      : parent_(&parent), key_(key), is_key_(true) {}
  // A key that is itself a path, such as a file's, spelled ["\\Windows"].
  struct QuotedKey {
    std::string_view key;
  };
  ValuePath(const ValuePath& parent, QuotedKey key)
      : parent_(&parent), key_(key.key), is_key_(true), is_quoted_(true) {}

  // Keys come from the file, so a long one is shortened.
  std::string Spell() const {
    if (is_spelled_) return std::string(spelled_);
    std::string path = parent_->Spell();
    if (!is_key_) return path + "[" + std::to_string(index_) + "]";
    if (is_quoted_) return path + "[\"" + Excerpt(key_) + "\"]";
    return path.empty() ? Excerpt(key_) : path + "." + Excerpt(key_);
  }

 private:
  std::string_view spelled_;
  const ValuePath* parent_ = nullptr;
  std::size_t index_ = 0;
  std::string_view key_;
  bool is_spelled_ = false;
  bool is_key_ = false;
  bool is_quoted_ = false;
};

class Reader {
 public:
  Reader(std::string file, std::vector<ParseError>* errors)
      : file_(std::move(file)), errors_(errors) {}

  bool Failed() const { return failed_; }

  void Error(const ValuePath& path, const std::string& message) {
    failed_ = true;
    if (errors_) errors_->push_back(ParseError{file_, 0, path.Spell(), message});
  }

  // Paths are only ever shown in errors.
  static std::string Child(const ValuePath& path, std::string_view key) {
    return ValuePath(path, key).Spell();
  }
  static std::string Index(const ValuePath& path, std::size_t i) {
    return ValuePath(path, i).Spell();
  }

  // Checks that `j` is an object whose keys are all in `allowed`.
  bool Object(const JsonValue& j, const ValuePath& path,
              std::initializer_list<std::string_view> allowed) {
    if (!j.IsObject()) {
      Error(path, "expected an object, found " + TypeName(j));
      return false;
    }
    for (const JsonMember& member : j.Members()) {
      const std::string_view key = member.key;
      const bool known = std::any_of(allowed.begin(), allowed.end(), [&](std::string_view a) {
        return a.size() == key.size() && a[0] == key[0] && a == key;
      });
      if (!known) Error(Child(path, key), "unknown key");
    }
    return true;
  }

  bool Array(const JsonValue& j, const ValuePath& path) {
    if (j.IsArray()) return true;
    Error(path, "expected an array, found " + TypeName(j));
    return false;
  }

  // A whole number written with an exponent or a decimal point (1e3, 2.0),
  // or too large for 64 bits, arrives as a floating-point value: only a
  // true fraction is called one.
  static bool IsWholeNumber(const JsonValue& j) {
    if (!j.IsFloat()) return j.IsNumber();
    const double v = j.Float();
    return std::isfinite(v) && std::trunc(v) == v;
  }

  static std::string TypeName(const JsonValue& j) {
    if (j.IsFloat() && !IsWholeNumber(j)) return "a fraction";
    if (j.IsNumber()) return "a number";
    return std::string("a") + (j.IsObject() || j.IsArray() ? "n " : " ") + j.TypeName();
  }

  // "0x" and 1 to 16 hex digits.
  static std::optional<std::uint64_t> HexValue(std::string_view s) {
    if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size() || s[2] == '+' || s[2] == '-') {
      return std::nullopt;
    }
    return value;
  }

  // An integer in [min, max], from a JSON integer or a "0x..." string.
  std::optional<std::int64_t> Integer(const JsonValue& j, const ValuePath& path, std::int64_t min,
                                      std::uint64_t max) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (j.IsUnsigned()) {
      magnitude = j.Unsigned();
    } else if (j.IsInteger()) {
      std::int64_t v = j.Signed();
      negative = v < 0;
      magnitude =
          negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    } else if (j.IsString()) {
      const auto hex = HexValue(j.Text());
      if (!hex) {
        Error(path, "expected a number or a hexadecimal \"0x...\" text, found \"" +
                        Excerpt(j.Text()) + "\"");
        return std::nullopt;
      }
      magnitude = *hex;
    } else if (IsWholeNumber(j)) {
      return WholeFloat(j.Float(), path, min, max);
    } else {
      Error(path, "expected a number, found " + TypeName(j));
      return std::nullopt;
    }
    bool below = negative && (min >= 0 || magnitude > static_cast<std::uint64_t>(-(min + 1)) + 1);
    bool above = !negative && magnitude > max;
    if (below || above) {
      Error(path,
            "number out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
      return std::nullopt;
    }
    // Only the u64 range exceeds int64; callers of it read the bits back.
    return negative ? -static_cast<std::int64_t>(magnitude - 1) - 1
                    : static_cast<std::int64_t>(magnitude);
  }

  // A whole number the parser kept as floating point: beyond 64 bits it is
  // out of every field's range; within, it is refused for its spelling.
  std::optional<std::int64_t> WholeFloat(double v, const ValuePath& path, std::int64_t min,
                                         std::uint64_t max) {
    if (v < static_cast<double>(min) || v > static_cast<double>(max) || v >= 0x1p64 ||
        v < -0x1p63) {
      Error(path,
            "number out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    } else {
      Error(path,
            "expected a whole number in plain digits, found one with an exponent or a decimal "
            "point");
    }
    return std::nullopt;
  }

  // Plain digits within T's range, the common case, are taken without
  // spelling the path; anything else goes through Integer and its errors.
  template <typename T>
  static bool InRange(const JsonValue& j, T& out) {
    if (j.IsUnsigned() || j.IsString()) {
      const std::optional<std::uint64_t> v =
          j.IsUnsigned() ? std::optional<std::uint64_t>(j.Unsigned()) : HexValue(j.Text());
      if (!v || *v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(*v);
      return true;
    }
    if (!j.IsInteger() || j.Signed() < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
      return false;
    }
    if (j.Signed() >= 0 && static_cast<std::uint64_t>(j.Signed()) >
                               static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return false;
    }
    out = static_cast<T>(j.Signed());
    return true;
  }

  template <typename T>
  void Num(const JsonValue& obj, const ValuePath& path, const char* key, T& out) {
    const JsonValue* value = obj.Find(key);
    if (!value || InRange(*value, out)) return;
    auto v =
        Integer(*value, Child(path, key), static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    if (v) out = static_cast<T>(*v);
  }
  template <typename T>
  bool RequiredNum(const JsonValue& obj, const ValuePath& path, const char* key, T& out) {
    if (!obj.Contains(key)) {
      Error(Child(path, key), "required key is missing");
      return false;
    }
    std::size_t before = ErrorCount();
    Num(obj, path, key, out);
    return ErrorCount() == before;
  }

  void Bool(const JsonValue& obj, const ValuePath& path, const char* key, bool& out) {
    const JsonValue* value = obj.Find(key);
    if (!value) return;
    if (!value->IsBool()) {
      Error(Child(path, key), "expected true or false, found " + TypeName(*value));
      return;
    }
    out = value->Bool();
  }

  std::optional<std::wstring> TextValue(const JsonValue& j, const ValuePath& path,
                                        std::size_t max_chars = 0) {
    if (!j.IsString()) {
      Error(path, "expected a text, found " + TypeName(j));
      return std::nullopt;
    }
    std::wstring text = WideText(j.Text());
    if (max_chars && text.size() > max_chars) {
      Error(path, "text longer than " + std::to_string(max_chars) + " characters");
      return std::nullopt;
    }
    return text;
  }
  void Text(const JsonValue& obj, const ValuePath& path, const char* key, std::wstring& out,
            std::size_t max_chars = 0) {
    const JsonValue* value = obj.Find(key);
    if (!value) return;
    if (value->IsString()) {  // the common case, without spelling the path
      std::wstring text = WideText(value->Text());
      if (!max_chars || text.size() <= max_chars) {
        out = std::move(text);
        return;
      }
    }
    if (auto t = TextValue(*value, Child(path, key), max_chars)) out = std::move(*t);
  }

  std::optional<FILETIME> Time(const JsonValue& j, const ValuePath& path) {
    if (j.IsString()) {
      auto ft = ParseUtcTime(j.Text());
      if (!ft) Error(path, "expected a UTC time \"YYYY-MM-DDTHH:MM:SSZ\"");
      return ft;
    }
    if (IsWholeNumber(j)) {
      auto v = Integer(j, path, 0, std::numeric_limits<std::uint64_t>::max());
      if (v) return FILETIME::FromValue(static_cast<std::uint64_t>(*v));
      return std::nullopt;
    }
    Error(path, "expected a UTC time text or a FILETIME number, found " + TypeName(j));
    return std::nullopt;
  }

  std::size_t ErrorCount() const { return errors_ ? errors_->size() : (failed_ ? 1 : 0); }

 private:
  std::string file_;
  std::vector<ParseError>* errors_;
  bool failed_ = false;
};

// The section readers; each reports what is wrong through the reader.
void ReadSystem(Reader& r, const JsonValue& j, const std::string& path, SystemDesc& s);
std::optional<MemoryDesc> ReadMemory(Reader& r, const JsonValue& j, const std::string& path);
std::optional<StoreDesc> ReadStore(Reader& r, const JsonValue& j, const std::string& path);
std::optional<PowerDesc> ReadPower(Reader& r, const JsonValue& j, const std::string& path);
std::optional<std::vector<ProcessDesc>> ReadProcesses(Reader& r, const JsonValue& j,
                                                      const std::string& path);
std::optional<std::vector<InterfaceDesc>> ReadNetwork(Reader& r, const JsonValue& j,
                                                      const std::string& path);
// The processes list an element at a time, so that a reader can take each
// process as soon as it is parsed and drop its JSON.
class ProcessListReader {
 public:
  explicit ProcessListReader(Reader& r) : reader_(r) {}
  // Element i of the list, `path` naming it.
  void Element(const JsonValue& e, const ValuePath& path);
  std::vector<ProcessDesc> Take() { return std::move(processes_); }

 private:
  Reader& reader_;
  std::vector<ProcessDesc> processes_;
  std::unordered_set<DWORD> ids_;
  bool have_self_ = false;
};
std::vector<StorageCardDesc> ReadCards(Reader& r, const JsonValue& j, const std::string& path);
std::optional<DatabasesDesc> ReadDatabases(Reader& r, const JsonValue& j, const std::string& path);
std::optional<LibraryFunctionMap> ReadLibrary(Reader& r, const JsonValue& j,
                                              const std::string& path);
SpecialFolderTable ReadShell(Reader& r, const JsonValue& j, const std::string& path);
FileOverrideTable ReadFiles(Reader& r, const JsonValue& j, const std::string& path);
FaultMap ReadFaults(Reader& r, const JsonValue& j, const std::string& path);

}  // namespace ce::json_read
