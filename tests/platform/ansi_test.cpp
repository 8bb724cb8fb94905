/*
 * Checks the conversions between wide text and the single-byte Latin-1 and Windows-1252 encodings,
 * including what is written for characters that do not fit.
 */
#include "platform/ansi.h"

#include <gtest/gtest.h>

namespace {

// Each input is converted in both modes. U+20AC is 8364 in decimal, and a lone surrogate becomes
// U+FFFD, hence 65533. A joined pair gives one reference or one question mark, not two.
TEST(Latin1, OutsideCharactersBecomeReferencesOrQuestionMarks) {
  struct Case {
    std::wstring in;
    std::string reference;
    std::string question;
  };
  const Case cases[] = {
      {L"Caf\u00E9 \u00FF\u00A0", "Caf\xE9 \xFF\xA0", "Caf\xE9 \xFF\xA0"},
      {L"5 \u20AC", "5 &#8364;", "5 ?"},
      {L"\U0001F600!", "&#128512;!", "?!"},
      {std::wstring{0xD83D, 0xDE00}, "&#128512;", "?"},  // a UTF-16 pair joined
      {std::wstring{L'a', 0xDC00, L'b'}, "a&#65533;b", "a?b"},
      {std::wstring{0xD800}, "&#65533;", "?"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
      {L"<a & b>", "<a & b>", "<a & b>"},  // escaping markup is the writer's job
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ce::WideToLatin1(c.in), c.reference);
    EXPECT_EQ(ce::WideToLatin1(c.in, ce::Latin1Unmappable::QuestionMark), c.question);
  }
}

TEST(Latin1, EveryByteRoundTrips) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::wstring wide = ce::Latin1ToWide(bytes);
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<int>(wide[b]), b);
  EXPECT_EQ(ce::WideToLatin1(wide), bytes);
}

TEST(Latin1, Windows1252HighRange) {
  // Byte 0x81 has no character in this code page and keeps its value as U+0081.
  EXPECT_EQ(ce::Windows1252ToWide("\x80 \x93q\x94 \x99 \x81\x9F \xE9"),
            L"\u20AC \u201Cq\u201D \u2122 \u0081\u0178 \u00E9");
}

}  // namespace
