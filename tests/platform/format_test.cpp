/*
 * Checks a printf-style formatter for wide strings that takes its arguments as a list of typed
 * values. Because each value knows its kind, a mismatch does not read wrong memory: it puts a
 * marker in the text and sends a report to a diagnostic hook. The fixture installs a hook that
 * collects those reports and puts the former one back afterwards. Tables of format, arguments and
 * expected text drive the larger tests, some of which also check that reports were or were not
 * made.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the formatter's fault reports for the life of a test.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call returns the hook it replaces, which is kept for TearDown. The lambda copies each
    // message into a wstring, as a view need not outlive the call.
    m_previous =
        ce::SetFormatDiagnosticHook([this](std::wstring_view m) { m_reports.emplace_back(m); });
  }
  // The installed hook captures this, so it must be gone before the fixture is destroyed.
  void TearDown() override { ce::SetFormatDiagnosticHook(m_previous); }

  std::vector<std::wstring> m_reports;
  ce::FormatDiagnosticHook m_previous;
};

struct Case {
  const wchar_t* fmt;
  std::vector<ce::FormatArg> args;
  std::wstring expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  // EXPECT lets the remaining rows run after a failure, and the format is printed to tell which
  // row it was.
  for (const auto& c : cases) EXPECT_EQ(ce::Format(c.fmt, c.args), c.expected) << c.fmt;
}

TEST_F(FormatTest, TheSuitesOwnFormats) {
  const std::wstring date = L"12/4/03";
  // "%%.%df KB" builds another format: with 2 it gives "%.2f KB", which the next row uses. A width
  // is only a minimum, so 123.46 under "%4.1f" gives the five characters "123.5".
  ExpectAll({
      {L"\\Windows\\%s.unload", {L"Pocket Word"}, L"\\Windows\\Pocket Word.unload"},
      {L"\\windows\\cplmain.cpl,%d,%d", {4, 2}, L"\\windows\\cplmain.cpl,4,2"},
      {L"%d bytes", {1023u}, L"1023 bytes"},
      {L"%%.%df KB", {2}, L"%.2f KB"},
      {L"%.2f KB", {1.5}, L"1.50 KB"},
      {L"%.1f MB", {2.96}, L"3.0 MB"},
      {L"%s %s%d:%s%d:%s%d", {date, L"0", 5, L"", 12, L"0", 7}, L"12/4/03 05:12:07"},
      {L"%d.%d Build %d", {4, 20, 1081}, L"4.20 Build 1081"},
      {L"Free: %.2fMB", {12.3456}, L"Free: 12.35MB"},
      {L"%d%% used - %.2fMB", {42, 3.456}, L"42% used - 3.46MB"},
      {L"Process Id: %X", {0x8d2a01beu}, L"Process Id: 8D2A01BE"},
      {L"Parent Process Id: %Xh", {0x1a2bu}, L"Parent Process Id: 1A2Bh"},
      {L"Module Id: %lu", {4000000000u}, L"Module Id: 4000000000"},
      {L"%lu hour%s %d min%s remaining", {1ul, L"", 1, L""}, L"1 hour 1 min remaining"},
      {L"%lu hour%s remaining", {2ul, L"s"}, L"2 hours remaining"},
      {L"%02X", {10}, L"0A"},
      {L"%02X", {0xABu}, L"AB"},
      {L"0x%x", {0x2F00u}, L"0x2f00"},
      {L"CeOidGetInfo failed with error (%ld)", {-5}, L"CeOidGetInfo failed with error (-5)"},
      {L"Address History (%d item(s) found)", {0}, L"Address History (0 item(s) found)"},
      {L"%s (Contains: %d Files, %d Folders)",
       {L"\\My Documents", 12, 3},
       L"\\My Documents (Contains: 12 Files, 3 Folders)"},
      {L"%4.1fMB", {3.14159}, L" 3.1MB"},
      {L"%4.1fMB", {123.46}, L"123.5MB"},
      {L"<%s>\r\n", {L"Korvane_PPC"}, L"<Korvane_PPC>\r\n"},
  });
}

TEST_F(FormatTest, FlagsWidthsPrecisionAndLengths) {
  // A precision switches off zero padding for integers, so "%08.3d" of 5 is padded with spaces to
  // "     005", and "%.0d" of 0 prints nothing. A star takes its number from the arguments before
  // the value: 4 then 1 gives "   1". 2.25 is an exact tie at one decimal and rounds to the even
  // digit, 2.2.
  ExpectAll({
      {L"[%5d|%-5d|%05d|%+d|% d]", {42, 42, -42, 7, 7}, L"[   42|42   |-0042|+7| 7]"},
      {L"[%.3d|%8.3d|%08.3d]", {5, 5, 5}, L"[005|     005|     005]"},
      {L"[%08x|%#x|%#X|%o|%#o]", {0xBEEFu, 255u, 255u, 8u, 8u}, L"[0000beef|0xff|0XFF|10|010]"},
      {L"[%10s|%-6s|%.3s]", {L"abc", L"ab", L"abcdef"}, L"[       abc|ab    |abc]"},
      {L"[%*d|%-*d|%.*f]", {4, 1, 3, 2, 1, 2.25}, L"[   1|2  |2.2]"},
      {L"[%c%c%3c]", {L'x', 0x20AC, L'y'}, L"[x\u20AC  y]"},
      {L"[%e|%G|%g]", {12345.678, 0.00001, 100000.0}, L"[1.234568e+04|1E-05|100000]"},
      {L"[%f|%06.1f|%+.0f]", {-0.5, 2.5, 3.0}, L"[-0.500000|0002.5|+3]"},
      {L"[%s]", {static_cast<const wchar_t*>(nullptr)}, L"[(null)]"},
      {L"%I64d %I64u %lld",
       {-9000000000LL, 18000000000000000000ULL, 1LL << 40},
       L"-9000000000 18000000000000000000 1099511627776"},
      {L"[%.0d]", {0}, L"[]"},
      {L"%d", {true}, L"1"},
      {L"\U0001F600 %s", {L"\u00E9\U0001F600"}, L"\U0001F600 \u00E9\U0001F600"},
  });
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(m_reports.empty()) << m_reports.front();
}

// Values are reduced to the size the conversion names: "%hu" of -2 gives 65536 - 2 = 65534, and
// "%I64u" of -1 widens with its sign to 64 one bits. The smallest int is written as a subtraction
// because 2147483648 does not fit an int.
TEST_F(FormatTest, IntegersWrapLikeDeviceSizedArguments) {
  // A DWORD of all ones printed with %d is -1 on the device, and so on.
  ExpectAll({
      {L"%d", {0xFFFFFFFFu}, L"-1"},
      {L"%u", {-1}, L"4294967295"},
      {L"%X", {-1}, L"FFFFFFFF"},
      {L"%I64u", {-1}, L"18446744073709551615"},
      {L"%I64d", {0xFFFFFFFFFFFFFFFFULL}, L"-1"},
      {L"%hd", {0xFFFFu}, L"-1"},
      {L"%hu", {-2}, L"65534"},
      {L"%d", {-2147483647 - 1}, L"-2147483648"},
      {L"%d", {L'A'}, L"65"},
  });
  // Reading the same bits with the other sign is not a fault and must stay silent.
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(FormatTest, MismatchesBecomeMarkersAndAreReported) {
  struct Fault {
    const wchar_t* fmt;
    std::vector<ce::FormatArg> args;
    std::wstring expected;
  };
  // A marker holds the conversion letter and the reason. A value that fits neither the signed nor
  // the unsigned form of the size is out of range: 70000 exceeds 16 bits, whereas 0xFFFF above
  // wraps. An unknown conversion such as "%y" is copied and takes no argument, so 3 still reaches
  // "%d". Leftover arguments leave the text intact but are reported.
  const std::vector<Fault> faults = {
      {L"Size: %d bytes", {L"12"}, L"Size: %!d(string) bytes"},
      {L"%s and %s", {L"one"}, L"one and %!s(missing)"},
      {L"%d %s", {L"x", L"y"}, L"%!d(string) y"},  // later arguments stay in step
      {L"%.2f", {5}, L"%!f(int)"},
      {L"%s", {7u}, L"%!s(uint)"},
      {L"%x", {1.0}, L"%!x(double)"},
      {L"%c", {L"x"}, L"%!c(string)"},
      {L"%c", {0x110000}, L"%!c(range)"},
      {L"%d", {5000000000LL}, L"%!d(range)"},
      {L"%u", {-5000000000LL}, L"%!u(range)"},
      {L"%hd", {70000}, L"%!d(range)"},
      {L"%*d", {L"w", 5}, L"%!d(string)"},
      {L"%d", {}, L"%!d(missing)"},
      {L"MIPS R%000", {4000}, L"MIPS R%000"},  // unfinished conversion; the argument is left over
      {L"100%", {}, L"100%"},
      {L"%y %d", {3}, L"%y 3"},
      {L"%n%d", {3}, L"%n3"},
      {L"%d", {1, 2}, L"1"},
  };
  for (const auto& f : faults) {
    // Emptied for each row, so that a report from an earlier one cannot count for this one.
    m_reports.clear();
    EXPECT_EQ(ce::Format(f.fmt, f.args), f.expected) << f.fmt;
    // Ends the test if nothing was reported, since front() below needs an element.
    ASSERT_FALSE(m_reports.empty()) << f.fmt;
    EXPECT_NE(m_reports.front().find(f.fmt), std::wstring::npos) << m_reports.front();
  }
}

TEST_F(FormatTest, HugeWidthIsClampedNotAllocated) {
  // The requested width is cut to 65536 characters, with one report for the cut.
  EXPECT_EQ(ce::Format(L"%999999999999d", {1}).size(), 65536u);
  EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(FormatTest, SilencedHookStillFormats) {
  // A null hook turns reporting off, yet the marker still appears in the text. TearDown restores
  // the earlier hook regardless.
  ce::SetFormatDiagnosticHook(nullptr);
  EXPECT_EQ(ce::Format(L"%d", {L"x"}), L"%!d(string)");
}

}  // namespace
