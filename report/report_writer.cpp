/*
 * Makes HTML or XML report text from a table and turns it into a file's bytes. PutListReport picks
 * the format; the two writers ask the table for its cells and pass small pieces to a ReportSink,
 * which either joins them as text or converts and writes them in blocks. One stored device name
 * feeds the headings and the XML root, so it has to stay the same from a document's opening to its
 * closing. PutStretches fills separate sinks on worker threads and joins them in order.
 */
#include "report/report_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/suite_services.h"
#include "platform/ansi.h"
#include "platform/current_device.h"
#include "platform/ordered_work.h"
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
      // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return c;
}

// Every character no report can hold becomes '?'; a surrogate pair is one
// character and is kept.
void ReplaceUnholdable(std::wstring& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CodePointAt may move `i` on to a low half, so the start is kept. A joined pair is itself a
    // Char, so whatever is replaced is one unit long and the text keeps its length.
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

// Unset means the name was not read yet; set but empty means it was read and none was found, and
// it is not read again. There is no lock on it.
std::optional<std::wstring>& StoredDeviceName() {
  static std::optional<std::wstring> name;
  return name;
}

const std::wstring& NoName() {
  static const std::wstring empty;
  return empty;
}

// The search goes on behind the inserted text, so the '&' in "&amp;" is not replaced again. `from`
// must not be empty, as it would match everywhere and the loop would not end.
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
  // XmlName has the last word: "used(%)" leaves here as "used___", since '(', '%' and ')' may not
  // stand in a name.
  return XmlName(ce::ToLower(name));
}

void PutHtmlReport(const ReportTable& table, const std::wstring& title, bool closing,
                   ReportSink& out) {
  const std::wstring& device = DeviceName();
  out.Put(L"<html>\r\n<head>\r\n<title>" + Escaped(device, EscapeHtmlEntities) + L" - " +
          Escaped(title, EscapeHtmlEntities) +
          L"</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n");
  out.Put(L"<h3>" + Escaped(device, EscapeHtml) + L" - " + Escaped(title, EscapeHtml) +
          L"</h3>\r\n<p>\r\n<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">");
  out.Put(L"\r\n<thead>\r\n");
  const std::size_t columns = table.ColumnCount();
  for (std::size_t c = 0; c < columns; ++c)
    out.Put(L"<th>" + Escaped(ColumnTitle(table, c), EscapeHtml) + L"</th>\r\n");
  out.Put(L"</thead>\r\n");
  const std::size_t rows = table.RowCount();
  for (std::size_t r = 0; r < rows; ++r) {
    out.Put(L"<tr>");
    for (std::size_t c = 0; c < columns; ++c) {
      const std::wstring cell = table.CellText(r, c);
      out.Put(L"\r\n<td>");
      // The placeholder is markup already; only real text is escaped.
      if (cell.empty())
        out.Put(L"&nbsp;");
      else
        PutEscapedHtml(out, cell);
      out.Put(L"</td>");
    }
    out.Put(L"\r\n</tr>\r\n");
  }
  out.Put(L"</table>");
  if (closing) out.Put(L"\r\n</body>\r\n</html>");
}

void PutXmlReport(const ReportTable& table, const std::wstring& rowElement, bool closing,
                  ReportSink& out) {
  const std::wstring root = XmlRootName();
  const std::wstring row = RowElementName(rowElement);
  const std::size_t columns = table.ColumnCount();
  // Each attribute's text before its value: ` name="`.
  std::vector<std::wstring> openings;
  openings.reserve(columns);
  // Each opening after the first also closes the value before it. With columns Name and Size, a
  // row is put as `<row `, `name="`, its value, `" size="`, its value and the final `"/>`.
  for (std::size_t c = 0; c < columns; ++c)
    openings.push_back((c == 0 ? L"" : L"\" ") + AttributeName(ColumnTitle(table, c)) + L"=\"");
  const std::wstring rowOpening = L"<" + row + L" ";

  out.Put(L"<" + root + L">\r\n");
  const std::size_t rows = table.RowCount();
  for (std::size_t r = 0; r < rows; ++r) {
    out.Put(rowOpening);
    for (std::size_t c = 0; c < columns; ++c) {
      out.Put(openings[c]);
      PutEscapedXml(out, table.CellText(r, c));
    }
    // The last value's quote is still open here; without columns none was opened.
    out.Put(columns ? L"\"/>\r\n" : L"/>\r\n");
  }
  if (closing) out.Put(L"</" + root + L">");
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

// The reference is to the stored name itself, so a later SetDeviceName changes what it shows.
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
  // '&' has to go first: once "<" is "&lt;", replacing '&' would make "&amp;lt;" of it.
  ReplaceAll(text, L"&", L"&amp;");
  ReplaceAll(text, L"<", L"&lt;");
  ReplaceAll(text, L">", L"&gt;");
}

void EscapeHtml(std::wstring& text) {
  if (text.empty()) return;
  EscapeHtmlEntities(text);
  // The breaks follow the entities, which would escape the "<br>" itself, and pairs go before
  // single characters, so that a CR LF gives one "<br>" and not two.
  ReplaceAll(text, L"\n\r", L"<br>");
  ReplaceAll(text, L"\r\n", L"<br>");
  ReplaceAll(text, L"\r", L"<br>");
  ReplaceAll(text, L"\n", L"<br>");
}

// One pass into a new string, so the '&' of an inserted entity is not looked at again and no order
// of replacements matters.
void EscapeXml(std::wstring& text) {
  if (text.empty()) return;
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Moves `i` over a whole pair, so U+1F600 becomes the one reference "&#128512;" and not two
    // halves.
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

// Marked text skips the escaper, so a character may be marked only if the escaper leaves it
// unchanged. CR, LF and U+007F stay unmarked and take the slower way. If an escaper starts to
// change another character, its mark has to go.
constexpr std::array<unsigned char, 0x80> PlainCharacters() {
  std::array<unsigned char, 0x80> plain{};
  plain[std::size_t{'\t'}] = kPlainHtml | kPlainXml;
  for (std::size_t c = 0x20; c < 0x7F; ++c) plain[c] = kPlainHtml | kPlainXml;
  for (const char c : std::string_view("&<>")) plain[static_cast<unsigned char>(c)] = 0;
  // EscapeHtml leaves both quotes alone and EscapeXml does not, so only the HTML bit is set.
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

// `value` handed on as is when `format` needs nothing of it escaped, else
// through `escape`, so both give the escaper's bytes.
void PutEscapedWith(ReportSink& out, std::wstring_view value, PlainFor format,
                    void (*escape)(std::wstring&)) {
  // `format` and `escape` must belong together, since text that is plain for HTML may still need
  // XML entities.
  if (PlainText(value, format)) {
    out.Put(value);
    return;
  }
  std::wstring escaped(value);
  escape(escaped);
  out.Put(escaped);
}

}  // namespace

void AppendEscapedHtml(std::wstring& text, std::wstring_view value) {
  ReportTextSink out(text);
  PutEscapedWith(out, value, kPlainHtml, EscapeHtml);
}

void AppendEscapedXml(std::wstring& text, std::wstring_view value) {
  ReportTextSink out(text);
  PutEscapedWith(out, value, kPlainXml, EscapeXml);
}

void PutEscapedHtml(ReportSink& out, std::wstring_view value) {
  PutEscapedWith(out, value, kPlainHtml, EscapeHtml);
}

void PutEscapedXml(ReportSink& out, std::wstring_view value) {
  PutEscapedWith(out, value, kPlainXml, EscapeXml);
}

std::wstring XmlName(std::wstring_view text) {
  std::wstring name;
  // One more than the text, for a '_' in front: "1 Disk" becomes "1_Disk" and then "_1_Disk".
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
  // Replaces whatever `text` held, while XmlFooter appends, so this comes before the module adds
  // its own content.
  text = L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<" + XmlRootName() + L">";
}

// The root name is worked out again here, so a device name changed since XmlHeader would give tags
// that differ.
void XmlFooter(std::wstring& text) { text += L"\r\n</" + XmlRootName() + L">"; }

std::wstring ListReportText(const ReportTable& table, const std::wstring& title,
                            const std::wstring& rowElement, int format, bool closing) {
  std::wstring text;
  ReportTextSink out(text);
  PutListReport(table, title, rowElement, format, closing, out);
  return text;
}

void PutListReport(const ReportTable& table, const std::wstring& title,
                   const std::wstring& rowElement, int format, bool closing, ReportSink& out) {
  if (format == kReportXml)
    PutXmlReport(table, rowElement, closing, out);
  else
    PutHtmlReport(table, title, closing, out);
}

bool WriteListReport(const ReportTable& table, const std::wstring& title,
                     const std::wstring& rowElement, std::wstring& pathOrText, int format,
                     bool toFile) {
  if (!toFile) {
    // The incoming content of `pathOrText` is lost, and the caller has to close the document
    // itself.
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

std::unique_ptr<ReportSink> ReportTextSink::NewPart() const {
  return std::make_unique<ReportTextSink>();
}

// The cast is not checked: `part` has to come from NewPart of the same kind of sink.
void ReportTextSink::Join(ReportSink& part) { m_text += static_cast<ReportTextSink&>(part).m_text; }

ReportBytesSink::ReportBytesSink(BlockWriter write) : m_write(std::move(write)) {
  // Fullness is tested only after a piece went in, so a block can pass kBlockBytes. The extra
  // quarter takes up to 16384 bytes of that without a new allocation.
  if (m_write) m_block.reserve(kBlockBytes + kBlockBytes / 4);
}

std::unique_ptr<ReportSink> ReportBytesSink::NewPart() const {
  return std::make_unique<ReportBytesSink>(nullptr);
}

void ReportBytesSink::Join(ReportSink& sink) {
  auto& part = static_cast<ReportBytesSink&>(sink);
  if (m_ended) return;
  // This sink's held half stands before the part's text, so it goes out first. A zero character in
  // the part then ends the whole file, and later parts are dropped.
  EndHeldHigh();
  part.EndHeldHigh();
  m_ended = part.m_ended;
  // Swapping is right only while m_block is empty, since bytes waiting there belong in front of
  // the part's. A part can be joined only once, as its block may still be full afterwards.
  if (m_block.empty() && part.m_block.size() >= kBlockBytes) {
    // A large part goes out as it is, without a copy.
    std::swap(m_block, part.m_block);
  } else {
    m_block += part.m_block;
  }
  if (m_block.size() >= kBlockBytes) WriteBlock();
}

void ReportBytesSink::Put(std::wstring_view piece) {
  if (m_ended || piece.empty()) return;
  // Both halves of a split pair must reach the conversion together. With 0xD83D held and a piece
  // starting with 0xDE00, `joined` is 1 and both go in one call; before any other piece the held
  // half stands alone.
  if (m_heldHigh) {
    // The held half and, when it completes the pair, the piece's first.
    const std::size_t joined = IsLowSurrogate(static_cast<std::uint32_t>(piece[0])) ? 1 : 0;
    std::wstring pair(1, m_heldHigh);
    pair.append(piece.substr(0, joined));
    m_heldHigh = 0;
    Convert(pair);
    piece.remove_prefix(joined);
  }
  if (!piece.empty() && IsHighSurrogate(static_cast<std::uint32_t>(piece.back()))) {
    m_heldHigh = piece.back();
    piece.remove_suffix(1);
  }
  Convert(piece);
  // The held half stood behind the zero character, so it is not part of the file.
  if (m_ended) m_heldHigh = 0;
  if (m_block.size() >= kBlockBytes) WriteBlock();
}

// Latin-1 characters are the file's bytes as they are; from the first other
// one on, the piece takes the whole text's conversion. A zero character
// ends the file.
void ReportBytesSink::Convert(std::wstring_view piece) {
  // Callers test m_ended first, or text could follow the end. The block is grown as if each
  // character were one plain byte, then cut back to the `at` that were.
  const std::size_t start = m_block.size();
  m_block.resize(start + piece.size());
  char* out = m_block.data() + start;
  std::size_t at = 0;
  for (; at < piece.size(); ++at) {
    const std::uint32_t c = std::char_traits<wchar_t>::to_int_type(piece[at]);
    if (c == 0 || c > 0xFF) break;
    out[at] = static_cast<char>(c);
  }
  m_block.resize(start + at);
  if (at == piece.size()) return;
  // For "ab", a zero and "cd", `at` is 2 and the zero is first in `rest`, so nothing more is
  // converted and m_ended makes Put ignore later pieces.
  std::wstring_view rest = piece.substr(at);
  const std::size_t zero = rest.find(L'\0');
  m_ended = zero != std::wstring_view::npos;
  if (m_ended) rest = rest.substr(0, zero);
  if (!rest.empty()) m_block += ce::WideToLatin1(rest, ce::Latin1Unmappable::CharacterReference);
}

// A high surrogate that nothing more can complete stands alone.
void ReportBytesSink::EndHeldHigh() {
  if (m_heldHigh && !m_ended) Convert(std::wstring(1, m_heldHigh));
  m_heldHigh = 0;
}

void ReportBytesSink::WriteBlock() {
  if (!m_write) return;  // a part keeps its bytes for Join
  // After one failed write the writer is not called again and m_failed stays set. The block is
  // cleared all the same, so the rest of the report does not pile up in memory.
  if (!m_failed && !m_block.empty()) m_failed = !m_write(m_block);
  m_block.clear();
}

bool ReportBytesSink::Finish() {
  // The held half belongs in the last block, so it is converted before that is written. Without a
  // call to Finish, a last block that is not full is lost.
  EndHeldHigh();
  WriteBlock();
  return !m_failed;
}

void PutStretches(ReportSink& out, std::size_t count,
                  const std::function<void(std::size_t index, ReportSink& part)>& put) {
  struct Stretch {
    std::size_t index = 0;
    std::unique_ptr<ReportSink> part;
  };
  // One stretch is made on the caller's thread, with no thread started.
  const unsigned workers = count > 1 ? ce::DefaultReadWorkers() : 0;
  ce::OrderedWork<Stretch> stretches([&put](Stretch& s) { put(s.index, *s.part); },
                                     [&out](Stretch& s) { out.Join(*s.part); }, workers);
  // Each stretch gets its own part, made here on the caller's thread. `put` may run for several
  // indexes at once, so what it shares between them must bear that.
  for (std::size_t i = 0; i < count; ++i) stretches.Add({i, out.NewPart()});
  stretches.Finish();
}

std::string ReportFileBytes(std::wstring_view text) {
  std::string bytes;
  if (!ToAnsi(text, bytes)) return {};
  // ReportBytesSink has to give these same bytes piece by piece, so a change to the cut or the
  // conversion is needed in Convert too.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

}  // namespace korvane
