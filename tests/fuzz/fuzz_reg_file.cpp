// .reg files are the device image's registry, written by hand or by other
// tools. Whatever parses must write back to text that parses to the same
// registry, or a flush would change or lose data. Text cut into pieces
// parsed on threads of their own, and exported from the text it was read
// from, must give what the single parse gives: the same registry, text,
// encoding and error. The reader works on the bytes: a plain reader that
// widens every line first must agree with it on everything.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/reg_export_form.h"
#include "platform/reg_file.h"
#include "platform/registry.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/wide_reg_reader.h"

namespace {

// Small pieces, so that short inputs are cut too.
constexpr std::size_t kPieceBytes = 48;

bool SameError(const ce::ParseError& a, const ce::ParseError& b) {
  return a.file == b.file && a.line == b.line && a.message == b.message;
}

bool SameEncoding(const ce::RegTextEncoding& a, const ce::RegTextEncoding& b) {
  return a.kind == b.kind && a.first_ansi_line == b.first_ansi_line && a.ansi_lines == b.ansi_lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = "fuzz.reg";
  ce::Registry reg;
  ce::ParseError error;
  ce::RegTextEncoding encoding;
  const bool ok = ce::ParseRegText(bytes, name, reg, &error, &encoding);
  ce::Registry wide;
  ce::ParseError wide_error;
  ce::RegTextEncoding wide_encoding;
  FUZZ_CHECK(fuzz::ParseRegTextWide(bytes, name, wide, &wide_error, &wide_encoding) == ok);
  FUZZ_CHECK(SameEncoding(wide_encoding, encoding));
  if (ok) {
    FUZZ_CHECK(ce::WriteRegText(wide) == ce::WriteRegText(reg));
  } else {
    FUZZ_CHECK(SameError(wide_error, error));
  }
  ce::ParseError piece_error;
  const auto pieces = ce::Registry::Parse(bytes, name, &piece_error, kPieceBytes);
  // Text taken for export text, in pieces or whole, is what the export
  // writes, and a registry that leaves its keys for first use gives it back.
  const bool export_text = ce::detail::IsRegExportText(bytes, kPieceBytes);
  FUZZ_CHECK(export_text == ce::detail::IsRegExportText(bytes));
  if (export_text) {
    FUZZ_CHECK(ok && ce::WriteRegText(reg) == bytes);
    const auto idle = ce::Registry::Parse(bytes, name, nullptr, kPieceBytes,
                                          ce::Registry::BuildKeys::kOnFirstUse);
    FUZZ_CHECK(idle != nullptr && idle->ExportText() == bytes);
  }
  if (!ok) {
    FUZZ_CHECK(error.file == name);
    FUZZ_CHECK(!error.message.empty());
    FUZZ_CHECK(error.line >= 0);
    FUZZ_CHECK(pieces == nullptr);
    FUZZ_CHECK(SameError(piece_error, error));
    return 0;
  }
  const std::string text = ce::WriteRegText(reg);
  FUZZ_CHECK(pieces != nullptr);
  FUZZ_CHECK(pieces->ExportText() == text);
  FUZZ_CHECK(SameEncoding(pieces->SourceEncoding(), encoding));
  ce::Registry again;
  ce::ParseError again_error;
  if (!ce::ParseRegText(text, name, again, &again_error)) {
    std::fprintf(stderr, "written text does not parse: %s\n", again_error.ToString().c_str());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(ce::WriteRegText(again) == text);
  // Whatever the export writes is taken for export text.
  FUZZ_CHECK(ce::detail::IsRegExportText(text, kPieceBytes));
  // The written text read back keeps every key's text: the same bytes.
  const auto reread = ce::Registry::Parse(text, name, nullptr, kPieceBytes);
  FUZZ_CHECK(reread != nullptr && reread->ExportText() == text);
  return 0;
}
