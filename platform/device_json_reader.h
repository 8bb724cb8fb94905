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
#include <vector>

#include "platform/device_json.h"
#include "platform/json_scan.h"
#include "platform/text.h"

namespace ce::json_read {

// Walks the parsed JSON, collecting every problem with its path.
class Reader {
 public:
  Reader(std::string file, std::vector<ParseError>* errors)
      : file_(std::move(file)), errors_(errors) {}

  bool Failed() const { return failed_; }

  void Error(const std::string& path, const std::string& message) {
    failed_ = true;
    if (errors_) errors_->push_back(ParseError{file_, 0, path, message});
  }

  // Keys come from the file, so a long one is shortened (paths are only
  // ever shown in errors).
  static std::string Child(const std::string& path, std::string_view key) {
    return path.empty() ? Excerpt(key) : path + "." + Excerpt(key);
  }
  static std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  // Checks that `j` is an object whose keys are all in `allowed`.
  bool Object(const JsonValue& j, const std::string& path,
              std::initializer_list<std::string_view> allowed) {
    if (!j.IsObject()) {
      Error(path, "expected an object, found " + TypeName(j));
      return false;
    }
    for (const auto& [key, value] : j.Members()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        Error(Child(path, key), "unknown key");
      }
    }
    return true;
  }

  bool Array(const JsonValue& j, const std::string& path) {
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

  // An integer in [min, max], from a JSON integer or a "0x..." string.
  std::optional<std::int64_t> Integer(const JsonValue& j, const std::string& path, std::int64_t min,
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
      const std::string_view s = j.Text();
      if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') ||
          s.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
        Error(path,
              "expected a number or a hexadecimal \"0x...\" text, found \"" + Excerpt(s) + "\"");
        return std::nullopt;
      }
      std::from_chars(s.data() + 2, s.data() + s.size(), magnitude, 16);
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
  std::optional<std::int64_t> WholeFloat(double v, const std::string& path, std::int64_t min,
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

  template <typename T>
  void Num(const JsonValue& obj, const std::string& path, const char* key, T& out) {
    if (!obj.Contains(key)) return;
    auto v = Integer(obj[key], Child(path, key),
                     static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                     static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    if (v) out = static_cast<T>(*v);
  }
  template <typename T>
  bool RequiredNum(const JsonValue& obj, const std::string& path, const char* key, T& out) {
    if (!obj.Contains(key)) {
      Error(Child(path, key), "required key is missing");
      return false;
    }
    std::size_t before = ErrorCount();
    Num(obj, path, key, out);
    return ErrorCount() == before;
  }

  void Bool(const JsonValue& obj, const std::string& path, const char* key, bool& out) {
    if (!obj.Contains(key)) return;
    if (!obj[key].IsBool()) {
      Error(Child(path, key), "expected true or false, found " + TypeName(obj[key]));
      return;
    }
    out = obj[key].Bool();
  }

  std::optional<std::wstring> TextValue(const JsonValue& j, const std::string& path,
                                        std::size_t max_chars = 0) {
    if (!j.IsString()) {
      Error(path, "expected a text, found " + TypeName(j));
      return std::nullopt;
    }
    std::wstring text = Utf8ToWide(j.Text());
    if (max_chars && text.size() > max_chars) {
      Error(path, "text longer than " + std::to_string(max_chars) + " characters");
      return std::nullopt;
    }
    return text;
  }
  void Text(const JsonValue& obj, const std::string& path, const char* key, std::wstring& out,
            std::size_t max_chars = 0) {
    if (!obj.Contains(key)) return;
    if (auto t = TextValue(obj[key], Child(path, key), max_chars)) out = *t;
  }

  std::optional<FILETIME> Time(const JsonValue& j, const std::string& path) {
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
  void Element(const JsonValue& e, const std::string& path);
  std::vector<ProcessDesc> Take() { return std::move(processes_); }

 private:
  Reader& reader_;
  std::vector<ProcessDesc> processes_;
  std::set<DWORD> ids_;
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
