// Personal data taken out of reports: the owner's name, company, address,
// telephone and e-mail, serial numbers, MAC and IP addresses and the
// device's name (headings, the XML root, the JSON "device") become
// placeholders ("redacted-ip-1"). The same value gets the same placeholder
// everywhere in a report, and a device's values are numbered in the order
// they are gathered from it, so the same image gives the same text every
// run. Placeholders hold only letters, digits and '-', which HTML, XML
// (names included) and JSON all carry unescaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ce {
class DeviceImage;
}

namespace korvane {

enum class PersonalKind { Owner, Company, Address, Telephone, Email, Serial, Mac, Ip, Device };

class ReportRedactor {
 public:
  // A value the reports must not show; blank values and values given
  // before are ignored. Numbered per kind in the order of first addition.
  void Add(PersonalKind kind, std::wstring_view value);
  bool Empty() const { return m_entries.empty(); }
  // The placeholder of a value added before, or empty.
  std::wstring PlaceholderOf(std::wstring_view value) const;

  // HTML or XML report text (before its single-byte conversion): every
  // value as written and as the escapers write it, where it stands as a
  // whole word, and every e-mail address (known or not).
  std::wstring Apply(std::wstring text) const;
  // A JSON document's text: the same inside every string.
  std::string ApplyJson(const std::string& json) const;

 private:
  struct Entry {
    PersonalKind kind;
    std::wstring value;
    std::wstring placeholder;
  };
  std::wstring ReplaceValues(std::wstring text) const;
  std::wstring ReplaceEmails(std::wstring text, std::vector<Entry>& found) const;
  int CountOf(PersonalKind kind) const;

  std::vector<Entry> m_entries;
};

// "redacted-owner-2"
std::wstring RedactedPlaceholder(PersonalKind kind, int number);

// ---- The Save flow's redaction ----

// Where the Save flow gets a device's personal values (the suite installs
// the source that reads them through its modules).
using RedactorSource = ReportRedactor (*)(ce::DeviceImage& image);
void SetRedactorSource(RedactorSource source);

// While one lives with `on` set, SaveModuleReport redacts what it writes
// (the Save dialog's check box).
class ScopedRedaction {
 public:
  explicit ScopedRedaction(bool on);
  ~ScopedRedaction();
  ScopedRedaction(const ScopedRedaction&) = delete;
  ScopedRedaction& operator=(const ScopedRedaction&) = delete;

 private:
  bool m_bBefore;
};
// `text` redacted with the current device's values when a ScopedRedaction
// asks for it, else unchanged. False (text untouched) when redaction is
// asked for but there is no device or no source: a report that should
// hide personal data is not written with it.
bool RedactWhenAsked(std::wstring& text);

}  // namespace korvane
