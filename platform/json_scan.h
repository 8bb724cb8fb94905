// A streaming JSON reader: one pass over the text builds a compact, read-only
// value tree in an arena. Strings without escapes point into the text, so the
// text must outlive the tree. What it accepts and refuses, and the wording and
// position of its syntax errors, follow the JSON library the writers use, so
// that a file both sides see is judged alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

enum class JsonKind : std::uint8_t {
  kNull,
  kBool,
  kUnsigned,
  kSigned,
  kFloat,
  kString,
  kArray,
  kObject
};

struct JsonMember;

// One value of the tree. Numbers keep the kind the text spelled: plain
// digits that fit 64 bits are kUnsigned (or kSigned when negative), anything
// else kFloat.
class JsonValue {
 public:
  JsonValue() = default;

  JsonKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == JsonKind::kNull; }
  bool IsBool() const { return kind_ == JsonKind::kBool; }
  bool IsString() const { return kind_ == JsonKind::kString; }
  bool IsArray() const { return kind_ == JsonKind::kArray; }
  bool IsObject() const { return kind_ == JsonKind::kObject; }
  bool IsUnsigned() const { return kind_ == JsonKind::kUnsigned; }
  bool IsInteger() const { return kind_ == JsonKind::kUnsigned || kind_ == JsonKind::kSigned; }
  bool IsFloat() const { return kind_ == JsonKind::kFloat; }
  bool IsNumber() const { return IsInteger() || IsFloat(); }

  bool Bool() const { return payload_.boolean; }
  std::uint64_t Unsigned() const { return payload_.unsigned_number; }
  std::int64_t Signed() const { return payload_.signed_number; }
  double Float() const { return payload_.float_number; }
  std::string_view Text() const {
    return IsString() ? std::string_view(payload_.chars, count_) : std::string_view();
  }

  // Elements of an array, members of an object, 0 otherwise.
  std::size_t Size() const { return IsArray() || IsObject() ? count_ : 0; }
  std::span<const JsonValue> Elements() const;
  // An object's members sorted by key (bytewise), each key once.
  std::span<const JsonMember> Members() const;
  const JsonValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // The member `key`, or a null value when there is none (or this is no object).
  const JsonValue& operator[](std::string_view key) const;
  const JsonValue& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  const JsonValue& operator[](std::size_t index) const { return Elements()[index]; }
  // So that a literal 0 is an index, not a null key.
  const JsonValue& operator[](int index) const {
    return Elements()[static_cast<std::size_t>(index)];
  }
  // "null", "boolean", "number", "string", "array" or "object".
  const char* TypeName() const;

  static JsonValue Null() { return JsonValue(); }
  static JsonValue OfBoolean(bool value);
  static JsonValue OfUnsigned(std::uint64_t value);
  static JsonValue OfSigned(std::int64_t value);
  static JsonValue OfFloat(double value);
  static JsonValue OfString(std::string_view text);
  static JsonValue OfArray(const JsonValue* elements, std::size_t count);
  static JsonValue OfObject(const JsonMember* members, std::size_t count);

 private:
  // count: of a string's bytes, an array's elements or an object's members.
  explicit JsonValue(JsonKind kind, std::size_t count = 0);

  union Payload {
    bool boolean;
    std::uint64_t unsigned_number = 0;
    std::int64_t signed_number;
    double float_number;
    const char* chars;
    const JsonValue* elements;
    const JsonMember* members;
  };
  JsonKind kind_ = JsonKind::kNull;
  std::uint32_t count_ = 0;
  Payload payload_;
};

struct JsonMember {
  std::string_view key;
  JsonValue value;
};

// One level of the path to a value: a key of an object or an index of an array.
struct JsonPathStep {
  bool in_array = false;
  std::size_t index = 0;
  std::string_view key;
};

// What the reader tells its caller as it goes. All are optional.
struct JsonScanHooks {
  // Spells a path for an error (only called when there is one to tell).
  std::function<std::string(std::span<const JsonPathStep>)> format_path;
  // The array that is the value of this key of the top-level object is handed
  // over an element at a time and not kept: `list_started` when it opens,
  // then `element` with each one as it is complete (valid only in the call).
  std::string_view streamed_key;
  std::function<void()> list_started;
  std::function<void(const JsonValue&, std::size_t)> element;
};

struct JsonDuplicateKey {
  std::size_t offset = 0;  // of the repeated key in the text
  std::string path;        // of the value the key names
};

struct JsonScanResult {
  enum class Failure { kNone, kSyntax, kTooDeep, kNumberOverflow };
  Failure failure = Failure::kNone;
  // kSyntax: bytes read when the error was found (1-based position of the
  // last byte read; can be one past the end).
  std::size_t byte = 0;
  // kSyntax: "syntax error while parsing ... - ..."; kNumberOverflow:
  // "number overflow parsing '<number>'" (input quoted whole).
  std::string message;
  std::string path;  // kTooDeep: of the container that went too deep
  // Keys given twice in one object, in the order of the text; the last one
  // given is the one kept.
  std::vector<JsonDuplicateKey> duplicates;
  const JsonValue* root = nullptr;  // null on failure
};

// Reads JSON texts into trees it owns; a tree lives until the next Read or
// the reader's end.
class JsonReader {
 public:
  explicit JsonReader(std::size_t max_depth);
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  JsonScanResult Read(std::string_view text, const JsonScanHooks& hooks = {});

 private:
  class Parse;
  class Arena;
  std::size_t max_depth_;
  std::unique_ptr<Arena> arena_;
};

}  // namespace ce
