/*
 * Checks report text against exact strings, from single escaped characters to whole HTML and XML
 * documents, and then the bytes a file receives. Tables held in memory go through ListReportText
 * or WriteListReport, which also use the device name set for the whole process. The sinks that
 * take text in pieces are compared with the result for the joined text, so that cuts, parts and
 * blocks leave no trace. The last tests read the device name from registries parsed from text.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "report_test_support.h"

namespace korvane {
namespace {

using test::TableFixture;

class ReportWriterTest : public ::testing::Test {
 protected:
  // The device name outlives a test, and one test below changes it, so it is set again before
  // each.
  void SetUp() override { SetDeviceName(L"Pocket_PC"); }
  TableFixture m_nameSize{{L"Name", L"Size"}, {{L"a", L""}}};
};

TEST_F(ReportWriterTest, HtmlListHasHeaderCellsAndPlaceholderForEmptyCells) {
  // The empty cell is written as &nbsp; here, whereas the XML report writes the same cell as an
  // empty attribute.
  EXPECT_EQ(ListReportText(m_nameSize, L"DLL's", L"row", kReportHtml, true),
            L"<html>\r\n<head>\r\n<title>Pocket_PC - DLL's</title>\r\n</head>\r\n"
            L"<body bgcolor=\"#FFFFFF\">\r\n<h3>Pocket_PC - DLL's</h3>\r\n<p>\r\n"
            L"<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">\r\n<thead>\r\n"
            L"<th>Name</th>\r\n<th>Size</th>\r\n</thead>\r\n"
            L"<tr>\r\n<td>a</td>\r\n<td>&nbsp;</td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>");
}

TEST_F(ReportWriterTest, XmlListIsOneEmptyElementPerRowInsideTheDeviceElement) {
  // Column titles become lower-case attribute names. The list writer puts no XML declaration in
  // front, unlike XmlHeader.
  EXPECT_EQ(ListReportText(m_nameSize, L"DLL's", L"row", kReportXml, true),
            L"<Pocket_PC>\r\n<row name=\"a\" size=\"\"/>\r\n</Pocket_PC>");
}

TEST_F(ReportWriterTest, TextForModulesStopsBeforeTheClosingLines) {
  std::wstring html;
  // With false as the last argument the string receives the text instead of naming a file. HTML
  // then stops after the table, without the body and html end tags, and XML stops after the last
  // row with the device element still open.
  ASSERT_TRUE(WriteListReport(m_nameSize, L"T", L"row", html, kReportHtml, false));
  EXPECT_TRUE(html.ends_with(L"</tr>\r\n</table>"));
  std::wstring xml;
  ASSERT_TRUE(WriteListReport(m_nameSize, L"T", L"row", xml, kReportXml, false));
  EXPECT_EQ(xml, L"<Pocket_PC>\r\n<row name=\"a\" size=\"\"/>\r\n");
}

TEST_F(ReportWriterTest, XmlPrologueAndClosingUseTheDeviceName) {
  // XmlHeader replaces what the string held, while XmlFooter appends. The header ends without a
  // line break, so the footer brings its own.
  std::wstring text = L"old";
  XmlHeader(text);
  EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC>");
  XmlFooter(text);
  EXPECT_TRUE(text.ends_with(L"<Pocket_PC>\r\n</Pocket_PC>"));
}

TEST(EscapeTest, Xml) {
  // Strings with a zero character are built with an explicit length, since a literal alone would
  // end there. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is 128512,
  // the same reference as for the single character. The value 0x110000 lies just past the last
  // code point and needs a wchar_t wider than 16 bits.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""},
      {L"plain", L"plain"},
      {L"\"&<", L"&quot;&amp;&lt;"},  // the entities' own '&' is not escaped again
      {L"a>b'c", L"a&gt;b&apos;c"},
      {L"&amp;", L"&amp;amp;"},  // text that looks like an entity is still text
      {L"line\r\nbreak", L"line\r\nbreak"},
      {L"tab\there", L"tab\there"},
      // What XML 1.0 cannot hold becomes '?'; the rest above ASCII references.
      {std::wstring(L"a\0b\x01\x0b\x1f\x7f", 7), L"a?b???\x7f"},
      {L"\ufffe\uffff\ufffd", L"??&#65533;"},
      {L"\u00fc\u20ac\U0001F600", L"&#252;&#8364;&#128512;"},
      {std::wstring{wchar_t(0xD800), L'x', wchar_t(0xDC00)}, L"?x?"},  // lone surrogates
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, L"&#128512;"},  // a UTF-16 pair
      {std::wstring{wchar_t(0x110000)}, L"?"},
  };
  for (const auto& [in, out] : cases) {
    std::wstring text = in;
    EscapeXml(text);
    EXPECT_EQ(text, out) << ce::WideToUtf8(in);
    // Appended to a report, the same text after what is already there.
    std::wstring report = L"<p>";
    // The "<p>" already there must stay unescaped: only the added text is converted.
    AppendEscapedXml(report, in);
    EXPECT_EQ(report, L"<p>" + out) << ce::WideToUtf8(in);
  }
}

TEST(EscapeTest, Html) {
  // A "\r\n" or "\n\r" pair gives one <br>, and a lone half of it gives one too. Unlike the XML
  // form, quotes and characters above ASCII stay as they are, and a surrogate pair remains two
  // units. Characters that cannot be held become '?' as in XML.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""},
      {L"a\r\nb", L"a<br>b"},
      {L"a\n\rb", L"a<br>b"},
      {L"a\rb\nc", L"a<br>b<br>c"},
      {L"a\r\n\r\nb", L"a<br><br><br>b"},  // "\n\r" in the middle goes first
      {L"\"q\" 'a'", L"\"q\" 'a'"},
      {L"<script>x&y</script>", L"&lt;script&gt;x&amp;y&lt;/script&gt;"},
      {std::wstring(L"\x01\0\ufffe\u00fc\t", 5), L"???\u00fc\t"},
      {std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF), wchar_t(0xDFFF)},
       std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF), L'?'}},  // the pair is kept
  };
  for (const auto& [in, out] : cases) {
    std::wstring text = in;
    EscapeHtml(text);
    EXPECT_EQ(text, out) << ce::WideToUtf8(in);
    // Appended to a report, the same text after what is already there.
    std::wstring report = L"<p>";
    AppendEscapedHtml(report, in);
    EXPECT_EQ(report, L"<p>" + out) << ce::WideToUtf8(in);
  }
}

TEST(EscapeTest, XmlNamesAreAsciiNames) {
  // Each character that does not fit is replaced by one '_'. A digit or '-' may stand in a name
  // but not begin it, so it gets a '_' in front instead. An empty name becomes "_", since an
  // element must have one.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"Pocket_PC", L"Pocket_PC"},
      {L"x.y-z_1", L"x.y-z_1"},
      {L"1st", L"_1st"},
      {L"-a", L"_-a"},
      {L"", L"_"},
      {L"a:b c", L"a_b_c"},
      {L"M\u00fcller", L"M_ller"},
      {L"\u00e9t\u00e9", L"_t_"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(XmlName(in), out) << ce::WideToUtf8(in);
}

TEST_F(ReportWriterTest, CellsAreEscapedForEachFormat) {
  // The quote is escaped in XML only, where the cell sits inside a quoted attribute.
  TableFixture table({L"Name"}, {{L"\"&<"}, {L"one\r\ntwo"}});
  const std::wstring html = ListReportText(table, L"T", L"row", kReportHtml, true);
  EXPECT_NE(html.find(L"<td>\"&amp;&lt;</td>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>one<br>two</td>"), std::wstring::npos);
  const std::wstring xml = ListReportText(table, L"T", L"row", kReportXml, true);
  EXPECT_NE(xml.find(L"<row name=\"&quot;&amp;&lt;\"/>"), std::wstring::npos);
}

TEST_F(ReportWriterTest, NamesComeFromTitlesAndRowElement) {
  TableFixture table({L"Used (%)", L"File Name"}, {{L"5", L"x"}});
  // The row element is the first word of "Media Files" in lower case. In column titles the space
  // is dropped, so "File Name" gives "filename" and "Used (%)" gives "used" with one '_' for each
  // of the three signs.
  const std::wstring xml = ListReportText(table, L"T", L"Media Files", kReportXml, true);
  // '(', '%' and ')' cannot be in an XML name.
  EXPECT_NE(xml.find(L"<media used___=\"5\" filename=\"x\"/>"), std::wstring::npos)
      << ce::WideToUtf8(xml);
  // Titles and the device name keep their case in HTML.
  const std::wstring html = ListReportText(table, L"My Title", L"row", kReportHtml, true);
  EXPECT_NE(html.find(L"<th>Used (%)</th>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<h3>Pocket_PC - My Title</h3>"), std::wstring::npos);
}

TEST_F(ReportWriterTest, DeviceNameAndTitleCannotInjectMarkup) {
  SetDeviceName(L"<b>PDA</b> & co");
  TableFixture table({L"Name"}, {{L"x"}});
  const std::wstring html = ListReportText(table, L"a\r\n<i>", L"row", kReportHtml, true);
  // The title element holds plain text, so the line break stays a line break there, while the
  // heading below turns it into <br>.
  EXPECT_NE(html.find(L"<title>&lt;b&gt;PDA&lt;/b&gt; &amp; co - a\r\n&lt;i&gt;</title>"),
            std::wstring::npos);
  EXPECT_NE(html.find(L"<h3>&lt;b&gt;PDA&lt;/b&gt; &amp; co - a<br>&lt;i&gt;</h3>"),
            std::wstring::npos);
  // An element name cannot hold entities: what would break it becomes '_'.
  EXPECT_EQ(ListReportText(table, L"T", L"row", kReportXml, true),
            L"<_b_PDA__b____co>\r\n<row name=\"x\"/>\r\n</_b_PDA__b____co>");
  // Without a device name the root element falls back to "Device".
  SetDeviceName(L"");
  EXPECT_TRUE(ListReportText(table, L"T", L"row", kReportXml, true).starts_with(L"<Device>\r\n"));
}

TEST_F(ReportWriterTest, FileBytesAreLatin1WithReferencesForOtherCharacters) {
  TableFixture table({L"Name"}, {{L"caf\u00e9 \u20ac&"}});
  // é has a Latin-1 byte, 0xE9, and the euro sign has none, so it becomes a reference. That step
  // comes after escaping, so the '&' it adds is not escaped again.
  const std::string html = ReportFileBytes(ListReportText(table, L"T", L"row", kReportHtml, true));
  EXPECT_NE(html.find("<td>caf\xe9 &#8364;&amp;</td>"), std::string::npos);
  // XML has no byte above 0x7F: the list writer declares no encoding.
  const std::string xml = ReportFileBytes(ListReportText(table, L"T", L"row", kReportXml, true));
  EXPECT_NE(xml.find("name=\"caf&#233; &#8364;&amp;\""), std::string::npos);
  // Starts out filled to show that a failed conversion also clears the output.
  std::string out = "stale";
  EXPECT_FALSE(ToAnsi(L"", out));
  EXPECT_TRUE(out.empty());
  // The text ends at its first zero character.
  EXPECT_EQ(ReportFileBytes(std::wstring(L"ab\0cd", 5)), "ab");
}

// The blocks a ReportBytesSink writes, joined.
struct WrittenBlocks {
  std::string bytes;
  // Sizes are kept beside the joined bytes, because joining hides how the text was cut into
  // blocks.
  std::vector<std::size_t> sizes;
  ReportBytesSink::BlockWriter Writer() {
    // The function holds a pointer to this object, so the object has to outlive the sink that
    // calls it. Returning true tells the sink to go on.
    return [this](std::string_view block) {
      bytes += block;
      sizes.push_back(block.size());
      return true;
    };
  }
};

TEST(ReportBytesSinkTest, PiecesGiveTheFileBytesOfTheirWholeText) {
  const wchar_t high = static_cast<wchar_t>(0xD83D), low = static_cast<wchar_t>(0xDE00);
  const std::wstring pair{high, low};
  // The cases aim at what a cut can break. A high half at the end of a piece cannot be judged
  // until the next piece or the end arrives, and a zero character must also silence all later
  // pieces.
  const struct {
    const char* what;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {"Latin-1 and beyond", {L"caf\u00e9 ", L"\u20ac", L"", L"x"}},
      {"a pair split between pieces", {L"a" + std::wstring(1, high), std::wstring(1, low) + L"b"}},
      {"a pair in one piece", {L"a" + pair + L"b"}},
      {"a lone high half at a piece's end", {L"a" + std::wstring(1, high), L"b"}},
      {"a lone high half at the end", {L"a", std::wstring(1, high)}},
      {"a lone low half", {std::wstring(1, low), L"c"}},
      {"a zero character ends the file", {L"ab", std::wstring(L"c\0d", 3), L"ef"}},
      {"a zero right after a held half", {std::wstring(1, high), std::wstring(L"\0x", 2)}},
  };
  for (const auto& c : cases) {
    std::wstring whole;
    for (const std::wstring& piece : c.pieces) whole += piece;
    WrittenBlocks written;
    ReportBytesSink sink(written.Writer());
    for (const std::wstring& piece : c.pieces) sink.Put(piece);
    // Finish comes before the comparison, since a high half at the very end can be settled only
    // once no more text can follow.
    EXPECT_TRUE(sink.Finish());
    EXPECT_EQ(written.bytes, ReportFileBytes(whole)) << c.what;
  }
}

TEST(ReportBytesSinkTest, LargeTextGoesOutInBlocksAndPartsJoinInOrder) {
  const std::wstring line = L"<row name=\"caf\u00e9\"/>\r\n";
  std::wstring whole;
  WrittenBlocks written;
  ReportBytesSink sink(written.Writer());
  // Half the lines straight in, half through parts joined in turn.
  std::vector<std::unique_ptr<ReportSink>> parts;
  for (int i = 0; i < 20000; ++i) {
    const std::wstring numbered = std::to_wstring(i) + line;
    whole += numbered;
    if (i % 2 == 0) {
      for (auto& part : parts) sink.Join(*part);
      parts.clear();
      sink.Put(numbered);
    } else {
      parts.push_back(sink.NewPart());
      parts.back()->Put(numbered);
    }
  }
  for (auto& part : parts) sink.Join(*part);
  EXPECT_TRUE(sink.Finish());
  EXPECT_EQ(written.bytes, ReportFileBytes(whole));
  // The text comes to 488,890 bytes: 20 for each line plus the digits of its number. The last
  // block is left out of the size check below, and adding 1 on the left avoids subtracting from an
  // unsigned size.
  ASSERT_GT(written.sizes.size(), 2u);
  for (std::size_t i = 0; i + 1 < written.sizes.size(); ++i)
    EXPECT_LT(written.sizes[i], 2 * ReportBytesSink::kBlockBytes);
}

TEST(ReportBytesSinkTest, AFailedWriteEndsTheWriting) {
  int writes = 0;
  ReportBytesSink sink([&writes](std::string_view) {
    ++writes;
    return false;
  });
  const std::wstring block(ReportBytesSink::kBlockBytes, L'x');
  // Each call brings a full block's worth of text. After the first refused write neither the
  // second block nor Finish may call the writer again, and Finish reports the failure.
  sink.Put(block);
  sink.Put(block);
  EXPECT_FALSE(sink.Finish());
  EXPECT_EQ(writes, 1);
}

TEST(ReportStretchesTest, StretchesAreHandedOnInOrder) {
  // Covers no stretch, a single one and many. A count of 0 has to give "<>" with nothing between.
  for (std::size_t count : {0u, 1u, 300u}) {
    std::wstring text;
    ReportTextSink sink(text);
    sink.Put(L"<");
    // Each stretch writes to the part it is given, in two pieces that must stay together: index 7
    // adds "7,".
    PutStretches(sink, count, [](std::size_t index, ReportSink& part) {
      part.Put(std::to_wstring(index));
      part.Put(L",");
    });
    sink.Put(L">");
    std::wstring expected = L"<";
    for (std::size_t i = 0; i < count; ++i) expected += std::to_wstring(i) + L",";
    EXPECT_EQ(text, expected + L">") << count;
  }
}

TEST(DeviceNameTest, ReadFromIdentName) {
  // A registry that fails to parse gives "?", which matches no expected name, so it cannot pass
  // for an empty one.
  auto read = [](const std::string& reg) {
    ce::ParseError error;
    auto registry = ce::Registry::Parse(reg, "t.reg", &error);
    EXPECT_TRUE(registry) << error.ToString();
    return registry ? ReadDeviceName(*registry) : std::wstring(L"?");
  };
  const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n";
  // The value is written "name" here and "Name" elsewhere: its case does not matter. A missing key
  // and a value that is not a string both give an empty name.
  EXPECT_EQ(read(head + "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"name\"=\"Pocket_PC\"\r\n"), L"Pocket_PC");
  EXPECT_EQ(read(head), L"");
  EXPECT_EQ(read(head + "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=dword:00000001\r\n"), L"");
  // 512 characters and the terminator need 1026 bytes: more than the name may take.
  EXPECT_EQ(
      read(head + "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"" + std::string(512, 'x') + "\"\r\n"),
      L"");
}

TEST(DeviceNameTest, StartUpCreatesTheIdentKeyWhenMissing) {
  ce::ParseError error;
  auto registry =
      ce::Registry::Parse("Windows Registry Editor Version 5.00\r\n\r\n", "t.reg", &error);
  ASSERT_TRUE(registry) << error.ToString();
  ce::RegKey key;
  // Makes sure the key is missing at first, or finding it later would prove nothing.
  ASSERT_NE(registry->OpenKey(ce::RootKey::LocalMachine, L"ident", key), ce::ERROR_SUCCESS);
  EXPECT_EQ(ReadDeviceName(*registry), L"");  // reading alone creates nothing
  EXPECT_NE(registry->OpenKey(ce::RootKey::LocalMachine, L"ident", key), ce::ERROR_SUCCESS);
  CreateDeviceNameKey(*registry);
  EXPECT_EQ(registry->OpenKey(ce::RootKey::LocalMachine, L"ident", key), ce::ERROR_SUCCESS);
  // The new key has no name value, so the device name is still empty.
  EXPECT_EQ(ReadDeviceName(*registry), L"");
}

}  // namespace
}  // namespace korvane
