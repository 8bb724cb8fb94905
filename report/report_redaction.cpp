/*
 * Replaces personal data in report text with numbered placeholders such as "redacted-owner-1".
 * Known values are registered with Add; Apply and ApplyJson replace those first and then further
 * e-mail addresses, which they recognise by their form. A ScopedRedaction sets a switch for the
 * length of its scope, and RedactWhenAsked reads it and gets the redactor for the current device
 * from the source set with SetRedactorSource. Switch and source are plain globals without a lock.
 */
#include "report/report_redaction.h"

#include <algorithm>

#include "platform/current_device.h"
#include "platform/text.h"
#include "report/json_report.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

const wchar_t* KindWord(PersonalKind kind) {
  switch (kind) {
    case PersonalKind::Owner:
      return L"owner";
    case PersonalKind::Company:
      return L"company";
    case PersonalKind::Address:
      return L"address";
    case PersonalKind::Telephone:
      return L"phone";
    case PersonalKind::Email:
      return L"email";
    case PersonalKind::Serial:
      return L"serial";
    case PersonalKind::Mac:
      return L"mac";
    case PersonalKind::Ip:
      return L"ip";
    case PersonalKind::Device:
      return L"device";
  }
  return L"value";
}

// Letters and digits of any script: a value inside a longer word is left
// alone ("Al" in "Alarm").
bool IsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c > 0x7F;
}

// Only the neighbours outside the match count, and either end of the text is a boundary. In "Al,
// Alarm" the match at 0 is followed by a comma and counts; the one at 4 is followed by "a" and
// does not.
bool IsWholeWord(const std::wstring& text, std::size_t at, std::size_t length) {
  const bool before = at > 0 && IsWordChar(text[at - 1]);
  const bool after = at + length < text.size() && IsWordChar(text[at + length]);
  return !before && !after;
}

void ReplaceWholeWords(std::wstring& text, const std::wstring& value,
                       const std::wstring& placeholder) {
  if (value.empty()) return;
  for (std::size_t at = text.find(value); at != std::wstring::npos; at = text.find(value, at)) {
    if (IsWholeWord(text, at, value.size())) {
      text.replace(at, value.size(), placeholder);
      // Steps over the placeholder, which may hold the value itself: "owner" is a whole word in
      // "redacted-owner-1" and would be replaced for ever.
      at += placeholder.size();
    } else {
      ++at;
    }
  }
}

// The forms a value takes in a report: as it is, and as the HTML and XML
// escapers write it; the device's name also as the XML root element.
std::vector<std::wstring> WrittenForms(PersonalKind kind, const std::wstring& value) {
  std::wstring html = value, xml = value;
  EscapeHtml(html);
  EscapeXml(xml);
  std::wstring element = kind == PersonalKind::Device ? XmlName(value) : value;
  std::vector<std::wstring> forms = {value};
  for (std::wstring* form : {&html, &xml, &element})
    if (std::find(forms.begin(), forms.end(), *form) == forms.end()) forms.push_back(*form);
  return forms;
}

bool IsLocalChar(wchar_t c) {
  return (c < 0x80 && IsWordChar(c)) || c == L'.' || c == L'_' || c == L'%' || c == L'+' ||
         c == L'-';
}

bool IsDomainChar(wchar_t c) { return (c < 0x80 && IsWordChar(c)) || c == L'.' || c == L'-'; }

// The extent of an e-mail address around the '@' at `at`; false when the
// text there is none (no local part, or a domain without a dot and a
// top-level label of two letters or more).
bool EmailAround(const std::wstring& text, std::size_t at, std::size_t& begin, std::size_t& end) {
  begin = at;
  while (begin > 0 && IsLocalChar(text[begin - 1])) --begin;
  // The forward scan also takes in a sentence's closing dot, which the second loop gives back.
  end = at + 1;
  while (end < text.size() && IsDomainChar(text[end])) ++end;
  while (end > at + 1 && (text[end - 1] == L'.' || text[end - 1] == L'-')) --end;
  if (begin == at || end == at + 1) return false;
  const std::wstring domain = text.substr(at + 1, end - at - 1);
  const std::size_t dot = domain.rfind(L'.');
  // The last label needs two characters: "a.bc" leaves 4 - 1 - 1 = 2 and passes, "a.b" leaves 1
  // and fails.
  if (dot == std::wstring::npos || dot == 0 || domain.size() - dot - 1 < 2) return false;
  // Setting bit 0x20 folds A-Z to a-z; digits and the hyphen already have it and stay outside the
  // range.
  return std::all_of(domain.begin() + static_cast<std::ptrdiff_t>(dot) + 1, domain.end(),
                     [](wchar_t c) { return (c | 0x20) >= L'a' && (c | 0x20) <= L'z'; });
}

// Changes string values only; keys and numbers stay, so the document keeps its shape.
void RedactStrings(Json& value, const std::function<std::wstring(std::wstring)>& redact) {
  if (value.is_string()) {
    value = ce::WideToUtf8(redact(ce::Utf8ToWide(value.get<std::string>())));
  } else if (value.is_structured()) {
    for (auto& child : value) RedactStrings(child, redact);
  }
}

RedactorSource g_source = nullptr;
bool g_bRedacting = false;

}  // namespace

std::wstring RedactedPlaceholder(PersonalKind kind, int number) {
  return L"redacted-" + std::wstring(KindWord(kind)) + L"-" + std::to_wstring(number);
}

void ReportRedactor::Add(PersonalKind kind, std::wstring_view value) {
  std::wstring text(value);
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  // A value already registered keeps its first placeholder, whatever kind it comes with now.
  // Numbers run per kind: adding an owner, a telephone and another owner gives owner-1, phone-1,
  // owner-2.
  if (text.empty() || !PlaceholderOf(text).empty()) return;
  m_entries.push_back({kind, text, RedactedPlaceholder(kind, CountOf(kind) + 1)});
}

std::wstring ReportRedactor::PlaceholderOf(std::wstring_view value) const {
  for (const Entry& entry : m_entries)
    if (entry.value == value) return entry.placeholder;
  return {};
}

int ReportRedactor::CountOf(PersonalKind kind) const {
  return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                        [kind](const Entry& e) { return e.kind == kind; }));
}

std::wstring ReportRedactor::ReplaceValues(std::wstring text) const {
  // Longer values first, so one that holds another is replaced whole.
  std::vector<const Entry*> order;
  for (const Entry& entry : m_entries) order.push_back(&entry);
  // With "Pier" and "North Pier", taking the shorter first would leave "North" standing beside a
  // placeholder. The stable sort keeps values of equal length in their order in m_entries.
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    return a->value.size() > b->value.size();
  });
  for (const Entry* entry : order)
    for (const std::wstring& form : WrittenForms(entry->kind, entry->value))
      ReplaceWholeWords(text, form, entry->placeholder);
  return text;
}

// `found` collects the addresses that are not registered, so a repeated one gets the same
// placeholder while the redactor itself stays unchanged.
std::wstring ReportRedactor::ReplaceEmails(std::wstring text, std::vector<Entry>& found) const {
  for (std::size_t at = text.find(L'@'); at != std::wstring::npos; at = text.find(L'@', at + 1)) {
    std::size_t begin = 0, end = 0;
    if (!EmailAround(text, at, begin, end)) continue;
    const std::wstring address = text.substr(begin, end - begin);
    std::wstring placeholder = PlaceholderOf(address);
    for (const Entry& entry : found)
      if (placeholder.empty() && entry.value == address) placeholder = entry.placeholder;
    if (placeholder.empty()) {
      // Continues after the registered addresses: with two of them and one found before, the next
      // is 2 + 1 + 1 = 4.
      const int number = CountOf(PersonalKind::Email) + static_cast<int>(found.size()) + 1;
      placeholder = RedactedPlaceholder(PersonalKind::Email, number);
      found.push_back({PersonalKind::Email, address, placeholder});
    }
    text.replace(begin, end - begin, placeholder);
    // The loop searches on from at + 1, directly after the placeholder: begin 5 and 16 characters
    // give 20, so the search resumes at 21.
    at = begin + placeholder.size() - 1;
  }
  return text;
}

std::wstring ReportRedactor::Apply(std::wstring text) const {
  std::vector<Entry> found;
  return ReplaceEmails(ReplaceValues(std::move(text)), found);
}

std::string ReportRedactor::ApplyJson(const std::string& json) const {
  Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded()) return json;
  // One list for the whole document, so an address keeps its number across all strings; a separate
  // call starts a new list.
  std::vector<Entry> found;
  RedactStrings(document, [&](std::wstring text) {
    return ReplaceEmails(ReplaceValues(std::move(text)), found);
  });
  return JsonDocumentText(document);
}

void SetRedactorSource(RedactorSource source) { g_source = source; }

// Keeps the earlier state, so a nested scope puts back the outer one's setting when it ends.
ScopedRedaction::ScopedRedaction(bool on) : m_bBefore(g_bRedacting) { g_bRedacting = on; }
ScopedRedaction::~ScopedRedaction() { g_bRedacting = m_bBefore; }

// False means redaction was asked for but there is no device or no source; `text` is unchanged
// then, and the caller must not write it out.
bool RedactWhenAsked(std::wstring& text) {
  if (!g_bRedacting) return true;
  ce::DeviceImage* device = ce::CurrentDevice();
  if (!device || !g_source) return false;
  text = g_source(*device).Apply(std::move(text));
  return true;
}

}  // namespace korvane
