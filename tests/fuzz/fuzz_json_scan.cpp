// The platform's JSON reader against the JSON library the writers use: both
// must accept the same texts with the same values (the last of a key given
// twice kept), and refuse the same texts with the same message at the same
// byte.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/json_scan.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using nlohmann::json;

// Deep enough for any input the fuzzer makes to nest without a limit.
constexpr std::size_t kNoDepthLimit = 1 << 20;

bool SameValue(const ce::JsonValue& ours, const json& theirs) {
  switch (ours.Kind()) {
    case ce::JsonKind::kNull:
      return theirs.is_null();
    case ce::JsonKind::kBool:
      return theirs.is_boolean() && theirs.get<bool>() == ours.Bool();
    case ce::JsonKind::kUnsigned:
      return theirs.is_number_unsigned() && theirs.get<std::uint64_t>() == ours.Unsigned();
    case ce::JsonKind::kSigned:
      return theirs.is_number_integer() && !theirs.is_number_unsigned() &&
             theirs.get<std::int64_t>() == ours.Signed();
    case ce::JsonKind::kFloat:
      return theirs.is_number_float() && theirs.get<double>() == ours.Float();
    case ce::JsonKind::kString:
      return theirs.is_string() && theirs.get_ref<const std::string&>() == ours.Text();
    case ce::JsonKind::kArray: {
      if (!theirs.is_array() || theirs.size() != ours.Size()) return false;
      for (std::size_t i = 0; i < ours.Size(); ++i) {
        if (!SameValue(ours[i], theirs[i])) return false;
      }
      return true;
    }
    case ce::JsonKind::kObject: {
      if (!theirs.is_object() || theirs.size() != ours.Size()) return false;
      auto it = theirs.begin();  // sorted by key, as our members are
      for (const ce::JsonMember& m : ours.Members()) {
        if (it.key() != m.key || !SameValue(m.value, it.value())) return false;
        ++it;
      }
      return true;
    }
  }
  return false;
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: MESSAGE" -> MESSAGE.
std::string AfterPosition(const std::string& what) {
  const auto colon = what.find(": ");
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ce::JsonReader reader(kNoDepthLimit);
  const ce::JsonScanResult ours = reader.Read(text);
  using Failure = ce::JsonScanResult::Failure;
  FUZZ_CHECK(ours.failure != Failure::kTooDeep);
  FUZZ_CHECK((ours.root != nullptr) == (ours.failure == Failure::kNone));
  try {
    const json theirs = json::parse(text.begin(), text.end());
    FUZZ_CHECK(ours.failure == Failure::kNone);
    FUZZ_CHECK(SameValue(*ours.root, theirs));
  } catch (const json::parse_error& e) {
    FUZZ_CHECK(ours.failure == Failure::kSyntax);
    FUZZ_CHECK(ours.byte == std::min<std::size_t>(e.byte, size));
    FUZZ_CHECK(ours.message == AfterPosition(e.what()));
  } catch (const json::out_of_range& e) {
    FUZZ_CHECK(ours.failure == Failure::kNumberOverflow);
    const std::string what = e.what();  // "[json.exception.out_of_range.406] MESSAGE"
    FUZZ_CHECK(ours.message == what.substr(what.find("] ") + 2));
  }
  // Every repeated key is told once, in the order of the text.
  for (std::size_t i = 1; i < ours.duplicates.size(); ++i) {
    FUZZ_CHECK(ours.duplicates[i - 1].offset < ours.duplicates[i].offset);
  }
  return 0;
}
