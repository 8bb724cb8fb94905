#include "report/report_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/suite_services.h"
#include "platform/ansi.h"
#include "platform/current_device.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "report/save_report_file.h"

namespace korvane {
namespace {

constexpr ce::DWORD kDeviceNameMaxBytes = 1024;
// Column titles are read into a 100-character buffer with its terminator.
constexpr std::size_t kColumnTitleChars = 99;

// XML 1.0's Char production; HTML forbids the same characters.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `at`, a UTF-16 surrogate pair joined (`at` then moves
// to its second half). A lone surrogate stays as it is, and is no Char.
std::uint32_t CodePointAt(std::wstring_view text, std::size_t& at) {
  const std::uint32_t c = std::char_traits<wchar_t>::to_int_type(text[at]);
  if (IsHighSurrogate(c) && at + 1 < text.size()) {
    const std::uint32_t low = std::char_traits<wchar_t>::to_int_type(text[at + 1]);
    if (IsLowSurrogate(low)) {
      ++at;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return c;
}

// Every character no report can hold becomes '?'; a surrogate pair is one
// character and is kept.
void ReplaceUnholdable(std::wstring& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t first = i;
    if (!IsXmlChar(CodePointAt(text, i))) text[first] = L'?';
  }
}

const wchar_t* XmlEntity(std::uint32_t c) {
  switch (c) {
    case L'&':
      return L"&amp;";
    case L'"':
      return L"&quot;";
    case L'<':
      return L"&lt;";
    case L'>':
      return L"&gt;";
    case L'\'':
      return L"&apos;";
    default:
      return nullptr;
  }
}

bool IsAsciiLetter(wchar_t ch) { return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'); }

bool IsAsciiNameChar(wchar_t ch) {
  return IsAsciiLetter(ch) || (ch >= L'0' && ch <= L'9') || ch == L'_' || ch == L'-' || ch == L'.';
}

std::optional<std::wstring>& StoredDeviceName() {
  static std::optional<std::wstring> name;
  return name;
}

const std::wstring& NoName() {
  static const std::wstring empty;
  return empty;
}

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
  for (std::size_t at = text.find(from); at != std::wstring::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::wstring ColumnTitle(const ReportTable& table, std::size_t column) {
  std::wstring title = table.ColumnTitle(column);
  if (title.size() > kColumnTitleChars) title.resize(kColumnTitleChars);
  return title;
}

std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

// "row" from "Row Element": lower-cased, cut before the first space.
std::wstring RowElementName(const std::wstring& rowElement) {
  std::wstring name = ce::ToLower(rowElement);
  if (auto space = name.find(L' '); space != std::wstring::npos) name.resize(space);
  return XmlName(name);
}

// "used(%)" from "Used (%)": spaces removed, lower-cased.
std::wstring AttributeName(const std::wstring& title) {
  std::wstring name;
  for (wchar_t ch : title)
    if (ch != L' ') name += ch;
  return XmlName(ce::ToLower(name));
}

std::wstring HtmlReport(const ReportTable& table, const std::wstring& title, bool closing) {
  const std::wstring& device = DeviceName();
  std::wstring text = L"<html>\r\n<head>\r\n<title>" + Escaped(device, EscapeHtmlEntities) +
                      L" - " + Escaped(title, EscapeHtmlEntities) +
                      L"</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
  text += L"<h3>" + Escaped(device, EscapeHtml) + L" - " + Escaped(title, EscapeHtml) +
          L"</h3>\r\n<p>\r\n<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">";
  text += L"\r\n<thead>\r\n";
  const std::size_t columns = table.ColumnCount();
  for (std::size_t c = 0; c < columns; ++c)
    text += L"<th>" + Escaped(ColumnTitle(table, c), EscapeHtml) + L"</th>\r\n";
  text += L"</thead>\r\n";
  const std::size_t rows = table.RowCount();
  for (std::size_t r = 0; r < rows; ++r) {
    text += L"<tr>";
    for (std::size_t c = 0; c < columns; ++c) {
      std::wstring cell = table.CellText(r, c);
      // The placeholder is markup already; only real text is escaped.
      if (cell.empty())
        cell = L"&nbsp;";
      else
        EscapeHtml(cell);
      text += L"\r\n<td>";
      text += cell;
      text += L"</td>";
    }
    text += L"\r\n</tr>\r\n";
  }
  text += L"</table>";
  if (closing) text += L"\r\n</body>\r\n</html>";
  return text;
}

std::wstring XmlReport(const ReportTable& table, const std::wstring& rowElement, bool closing) {
  const std::wstring root = XmlRootName();
  const std::wstring row = RowElementName(rowElement);
  const std::size_t columns = table.ColumnCount();
  std::vector<std::wstring> names;
  names.reserve(columns);
  for (std::size_t c = 0; c < columns; ++c) names.push_back(AttributeName(ColumnTitle(table, c)));

  std::wstring text = L"<" + root + L">\r\n";
  const std::size_t rows = table.RowCount();
  // Appended piece by piece: a large list makes no temporary per cell.
  for (std::size_t r = 0; r < rows; ++r) {
    text += L'<';
    text += row;
    text += L' ';
    for (std::size_t c = 0; c < columns; ++c) {
      text += names[c];
      text += L"=\"";
      text += Escaped(table.CellText(r, c), EscapeXml);
      text += L'"';
      if (c + 1 < columns) text += L' ';
    }
    text += L"/>\r\n";
  }
  if (closing) text += L"</" + root + L">";
  return text;
}

}  // namespace

std::wstring ReadDeviceName(const ce::Registry& registry) {
  ce::RegKey key;
  if (registry.OpenKey(ce::RootKey::LocalMachine, L"ident", key) != ce::ERROR_SUCCESS) return {};
  return registry.QueryString(key, L"Name", kDeviceNameMaxBytes).value_or(std::wstring());
}

void InitDeviceName(const ce::Registry& registry) {
  auto& stored = StoredDeviceName();
  if (!stored) stored = ReadDeviceName(registry);
}

void CreateDeviceNameKey(ce::Registry& registry) {
  ce::RegKey key;
  registry.CreateKey(ce::RootKey::LocalMachine, L"ident", key);
}

void SetDeviceName(std::wstring name) { StoredDeviceName() = std::move(name); }

const std::wstring& DeviceName() {
  auto& stored = StoredDeviceName();
  if (!stored) {
    if (const ce::Registry* registry = SuiteRegistry())
      stored = ReadDeviceName(*registry);
    else if (ce::DeviceImage* device = ce::CurrentDevice())
      stored = ReadDeviceName(device->GetRegistry());
    else
      return NoName();  // read again once a device is there
  }
  return *stored;
}

void EscapeHtmlEntities(std::wstring& text) {
  if (text.empty()) return;
  ReplaceUnholdable(text);
  ReplaceAll(text, L"&", L"&amp;");
  ReplaceAll(text, L"<", L"&lt;");
  ReplaceAll(text, L">", L"&gt;");
}

void EscapeHtml(std::wstring& text) {
  if (text.empty()) return;
  EscapeHtmlEntities(text);
  ReplaceAll(text, L"\n\r", L"<br>");
  ReplaceAll(text, L"\r\n", L"<br>");
  ReplaceAll(text, L"\r", L"<br>");
  ReplaceAll(text, L"\n", L"<br>");
}

void EscapeXml(std::wstring& text) {
  if (text.empty()) return;
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t c = CodePointAt(text, i);
    if (const wchar_t* entity = XmlEntity(c))
      out += entity;
    else if (!IsXmlChar(c))
      out += L'?';
    else if (c > 0x7F)
      out += L"&#" + std::to_wstring(c) + L";";
    else
      out += static_cast<wchar_t>(c);
  }
  text = std::move(out);
}

namespace {

// Which printable ASCII characters (and tab) each escaper keeps as they are.
enum PlainFor : unsigned char { kPlainHtml = 1, kPlainXml = 2 };

constexpr std::array<unsigned char, 0x80> PlainCharacters() {
  std::array<unsigned char, 0x80> plain{};
  plain[std::size_t{'\t'}] = kPlainHtml | kPlainXml;
  for (std::size_t c = 0x20; c < 0x7F; ++c) plain[c] = kPlainHtml | kPlainXml;
  for (const char c : std::string_view("&<>")) plain[static_cast<unsigned char>(c)] = 0;
  for (const char c : std::string_view("\"'")) plain[static_cast<unsigned char>(c)] = kPlainHtml;
  return plain;
}

bool PlainText(std::wstring_view value, PlainFor format) {
  static constexpr std::array<unsigned char, 0x80> kPlain = PlainCharacters();
  for (const wchar_t c : value) {
    const std::uint32_t code = std::char_traits<wchar_t>::to_int_type(c);
    if (code >= kPlain.size() || !(kPlain[code] & format)) return false;
  }
  return true;
}

// `value` appended as is when `format` needs nothing of it escaped, else
// through `escape`, so both give the escaper's bytes.
void AppendEscapedWith(std::wstring& text, std::wstring_view value, PlainFor format,
                       void (*escape)(std::wstring&)) {
  if (PlainText(value, format)) {
    text += value;
    return;
  }
  std::wstring escaped(value);
  escape(escaped);
  text += escaped;
}

}  // namespace

void AppendEscapedHtml(std::wstring& text, std::wstring_view value) {
  AppendEscapedWith(text, value, kPlainHtml, EscapeHtml);
}

void AppendEscapedXml(std::wstring& text, std::wstring_view value) {
  AppendEscapedWith(text, value, kPlainXml, EscapeXml);
}

std::wstring XmlName(std::wstring_view text) {
  std::wstring name;
  name.reserve(text.size() + 1);
  for (wchar_t ch : text) name += IsAsciiNameChar(ch) ? ch : L'_';
  // A name starts with a letter or '_', never with a digit, '-' or '.'.
  if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == L'_')) name.insert(0, 1, L'_');
  return name;
}

std::wstring XmlRootName() {
  const std::wstring& device = DeviceName();
  return device.empty() ? std::wstring(L"Device") : XmlName(device);
}

void XmlHeader(std::wstring& text) {
  text = L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<" + XmlRootName() + L">";
}

void XmlFooter(std::wstring& text) { text += L"\r\n</" + XmlRootName() + L">"; }

std::wstring ListReportText(const ReportTable& table, const std::wstring& title,
                            const std::wstring& rowElement, int format, bool closing) {
  return format == kReportXml ? XmlReport(table, rowElement, closing)
                              : HtmlReport(table, title, closing);
}

bool WriteListReport(const ReportTable& table, const std::wstring& title,
                     const std::wstring& rowElement, std::wstring& pathOrText, int format,
                     bool toFile) {
  if (!toFile) {
    pathOrText = ListReportText(table, title, rowElement, format, false);
    return true;
  }
  return SaveReportFile(ListReportText(table, title, rowElement, format, true), pathOrText);
}

bool ToAnsi(std::wstring_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return false;
  bytes = ce::WideToLatin1(text, ce::Latin1Unmappable::CharacterReference);
  return true;
}

std::string ReportFileBytes(std::wstring_view text) {
  std::string bytes;
  if (!ToAnsi(text, bytes)) return {};
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

}  // namespace korvane
