// Personal values out of report text: whole words only, in the forms the
// HTML and XML escapers write, longer values before the values they hold,
// e-mail addresses found by their shape, and JSON strings redacted inside
// a document that stays valid.
#include "report/report_redaction.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace korvane {
namespace {

ReportRedactor SampleRedactor() {
  ReportRedactor r;
  r.Add(PersonalKind::Owner, L"  Al M\u00fcller\r\n");  // trimmed
  r.Add(PersonalKind::Company, L"Smith & Sons <PDA>");
  r.Add(PersonalKind::Ip, L"10.0.0.1");
  r.Add(PersonalKind::Ip, L"10.0.0.12");
  r.Add(PersonalKind::Ip, L"10.0.0.1");  // again: keeps its number
  r.Add(PersonalKind::Email, L"al@example.org");
  r.Add(PersonalKind::Telephone, L"   ");  // blank: nothing
  r.Add(PersonalKind::Device, L"Al's PDA");
  return r;
}

TEST(ReportRedactor, ReplacesEveryWrittenFormAsAWholeWord) {
  const ReportRedactor r = SampleRedactor();
  const struct {
    const wchar_t* text;
    const wchar_t* expected;
  } cases[] = {
      {L"<td>Al M\u00fcller</td>", L"<td>redacted-owner-1</td>"},
      {L"owner=\"Al M&#252;ller\"", L"owner=\"redacted-owner-1\""},  // XML escaper's form
      {L"<td>Smith &amp; Sons &lt;PDA&gt;</td>", L"<td>redacted-company-1</td>"},
      {L"Smith &amp; Sons &lt;PDA&gt;", L"redacted-company-1"},
      {L"ip=10.0.0.12 gw=10.0.0.1", L"ip=redacted-ip-2 gw=redacted-ip-1"},
      {L"version 110.0.0.1 and 10.0.0.123", L"version 110.0.0.1 and 10.0.0.123"},
      {L"Al M\u00fcllerin", L"Al M\u00fcllerin"},  // inside a longer word
      {L"mail al@example.org, bo.x+y@mail.example.com or z@host",
       L"mail redacted-email-1, redacted-email-2 or z@host"},
      {L"again bo.x+y@mail.example.com and al@example.org.",
       L"again redacted-email-2 and redacted-email-1."},
      {L"<h3>Al's PDA - Processes</h3>", L"<h3>redacted-device-1 - Processes</h3>"},
      {L"<Al_s_PDA>\r\n</Al_s_PDA>", L"<redacted-device-1>\r\n</redacted-device-1>"},  // XML root
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(r.Apply(c.text), c.expected) << ce::WideToUtf8(c.text);
  EXPECT_EQ(r.PlaceholderOf(L"10.0.0.1"), L"redacted-ip-1");
  EXPECT_EQ(r.PlaceholderOf(L"   "), L"");
}

TEST(ReportRedactor, JsonStringsAreRedactedAndTheDocumentStaysValid) {
  ReportRedactor r = SampleRedactor();
  r.Add(PersonalKind::Address, L"C:\\\"Home\"");  // JSON escapes both characters
  nlohmann::ordered_json document = {
      {"owner", ce::WideToUtf8(L"Al M\u00fcller")},
      {"rows", {{{"id", "C:\\\"Home\""}, {"note", "write to x@y.example"}}}},
      {"count", 10}};
  const std::string redacted = r.ApplyJson(document.dump());
  const auto parsed = nlohmann::ordered_json::parse(redacted);
  EXPECT_EQ(parsed["owner"], "redacted-owner-1");
  EXPECT_EQ(parsed["rows"][0]["id"], "redacted-address-1");
  EXPECT_EQ(parsed["rows"][0]["note"], "write to redacted-email-2");
  EXPECT_EQ(parsed["count"], 10);
  // Text that is no JSON is handed back as it came.
  EXPECT_EQ(r.ApplyJson("not json al@example.org"), "not json al@example.org");
}

TEST(ReportRedactor, SaveFlowRedactsOnlyWhenAskedAndRefusesWithoutASource) {
  std::wstring text = L"Al";
  SetRedactorSource(nullptr);
  EXPECT_TRUE(RedactWhenAsked(text));  // not asked: unchanged
  EXPECT_EQ(text, L"Al");
  {
    const ScopedRedaction on(true);
    EXPECT_FALSE(RedactWhenAsked(text));  // asked, but nothing to redact with
    EXPECT_EQ(text, L"Al");
    {
      const ScopedRedaction off(false);
      EXPECT_TRUE(RedactWhenAsked(text));
    }
    EXPECT_FALSE(RedactWhenAsked(text));
  }
  EXPECT_TRUE(RedactWhenAsked(text));
}

}  // namespace
}  // namespace korvane
