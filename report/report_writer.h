// The report writer every module with a report shares: the device name that
// heads each report, the generic list writer (HTML table or XML rows), the
// XML prologue and closing for modules that build their own documents, the
// text escapers and the single-byte conversion of the finished text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/report_table.h"

namespace ce {
class Registry;
}

namespace korvane {

// The index of "Save as Type:" in the Save dialog.
enum ReportFormat : int { kReportHtml = 0, kReportXml = 1 };

// ---- Report text in pieces ----

// Where a report's text goes as it is made, piece after piece, so that a
// large report need not be held whole before it is written.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Put(std::wstring_view piece) = 0;
  // A sink of the same kind for a stretch of the report made apart (on
  // another thread), whose text Join then hands on here. A surrogate pair
  // split between two stretches counts as two lone halves.
  virtual std::unique_ptr<ReportSink> NewPart() const = 0;
  virtual void Join(ReportSink& part) = 0;
};

// The pieces joined into one text: `text`, or the sink's own.
class ReportTextSink final : public ReportSink {
 public:
  ReportTextSink() : m_text(m_own) {}
  explicit ReportTextSink(std::wstring& text) : m_text(text) {}
  ReportTextSink(const ReportTextSink&) = delete;  // it may point at its own text
  ReportTextSink& operator=(const ReportTextSink&) = delete;
  void Put(std::wstring_view piece) override { m_text += piece; }
  std::unique_ptr<ReportSink> NewPart() const override;
  void Join(ReportSink& part) override;

 private:
  std::wstring m_own;
  std::wstring& m_text;
};

// What a report file holds for the pieces (ReportFileBytes of their whole
// text), handed to `write` in blocks of about kBlockBytes as they fill.
class ReportBytesSink final : public ReportSink {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
  // A block to write; false when it could not be written, which ends all
  // writing.
  using BlockWriter = std::function<bool(std::string_view block)>;

  explicit ReportBytesSink(BlockWriter write);
  void Put(std::wstring_view piece) override;
  // A part keeps its bytes until it is joined.
  std::unique_ptr<ReportSink> NewPart() const override;
  void Join(ReportSink& part) override;
  // Writes what is left; false when any write failed.
  bool Finish();

 private:
  void Convert(std::wstring_view piece);
  void EndHeldHigh();
  void WriteBlock();

  BlockWriter m_write;  // null in a part
  std::string m_block;
  // A high surrogate at the end of a piece, held until the next piece
  // shows whether its low half follows.
  wchar_t m_heldHigh = 0;
  bool m_ended = false;  // a zero character ends the file
  bool m_failed = false;
};

// `count` stretches of a report, each made by `put(index, part)` on worker
// threads while the caller hands the finished ones to `out` in order.
void PutStretches(ReportSink& out, std::size_t count,
                  const std::function<void(std::size_t index, ReportSink& part)>& put);

// ---- The device name ----

// HKEY_LOCAL_MACHINE\ident "Name" (at most 1024 bytes); empty when the key
// or the value is missing, not a string, or longer.
std::wstring ReadDeviceName(const ce::Registry& registry);
// Reads the name once; later calls keep the first one.
void InitDeviceName(const ce::Registry& registry);
// The suite's start-up opens HKEY_LOCAL_MACHINE\ident this way, creating
// it when missing, before reading the name. The batch programs only read
// and leave the device as it is.
void CreateDeviceNameKey(ce::Registry& registry);
// Puts a name in place whatever was read before (start-up of a new device,
// tests).
void SetDeviceName(std::wstring name);
// The name read at start-up. Before anyone read it, the first call reads it
// from the suite's registry or the current device.
const std::wstring& DeviceName();

// ---- Escapers ----

// Characters that no report can hold (XML 1.0 has no place for them, HTML
// forbids them: control characters other than tab, CR and LF, U+FFFE,
// U+FFFF, lone surrogates) become '?' in every escaper below, so whatever
// the device holds, a report stays well-formed.

// For HTML text: '&', '<' and '>' become entities (names from the device
// must not turn into markup), then every "\n\r", "\r\n", "\r" and "\n" in
// that order becomes "<br>". Empty text stays empty.
void EscapeHtml(std::wstring& text);
// Only the entities, for places where a line break is not markup (<title>).
void EscapeHtmlEntities(std::wstring& text);
// '&', '"', '<', '>' and '\'' become their entities, each exactly once, and
// every character above U+007F a character reference ("&#233;"): the list
// writer's documents carry no XML declaration, so their bytes must read
// the same as UTF-8 and as the ISO-8859-1 the others declare.
void EscapeXml(std::wstring& text);
// `value` appended to `text` as EscapeHtml and EscapeXml make it; text that
// needs no escaping is appended as it is, without a copy (large reports
// append many short strings).
void AppendEscapedHtml(std::wstring& text, std::wstring_view value);
void AppendEscapedXml(std::wstring& text, std::wstring_view value);
void PutEscapedHtml(ReportSink& out, std::wstring_view value);
void PutEscapedXml(ReportSink& out, std::wstring_view value);
// An XML name made from outside text: every character other than an ASCII
// letter, digit, '_', '-' or '.' becomes '_', and a '_' goes in front of a
// name that would not start with a letter or '_' (for the same reason as
// above, a name holds ASCII only).
std::wstring XmlName(std::wstring_view text);
// The root element of every XML report: the device name as an XML name,
// "Device" when the device has no name.
std::wstring XmlRootName();

// ---- XML for modules that write their own documents ----

// The XML declaration and the opening root element.
void XmlHeader(std::wstring& text);
// Appends the closing root element.
void XmlFooter(std::wstring& text);

// ---- The list writer ----

// The whole report of `table` (all columns and rows in display order).
// Without `closing` the text stops where a module may append its own
// sections (before "</body></html>" or the closing root element).
std::wstring ListReportText(const ReportTable& table, const std::wstring& title,
                            const std::wstring& rowElement, int format, bool closing);
// The same text handed to `out` in pieces.
void PutListReport(const ReportTable& table, const std::wstring& title,
                   const std::wstring& rowElement, int format, bool closing, ReportSink& out);

// With `toFile` set, `pathOrText` is the device path the report is written
// to with SaveReportFile (whose result is returned); otherwise it receives
// the text without its closing lines and true is returned.
bool WriteListReport(const ReportTable& table, const std::wstring& title,
                     const std::wstring& rowElement, std::wstring& pathOrText, int format,
                     bool toFile);

// ---- Single-byte text ----

// ISO-8859-1 bytes of the text; characters it cannot hold become numeric
// character references. False (and `bytes` empty) for an empty text.
bool ToAnsi(std::wstring_view text, std::string& bytes);
// What a report file holds for `text`: its single-byte form up to the first
// zero byte; empty when the text is empty.
std::string ReportFileBytes(std::wstring_view text);

}  // namespace korvane
