#include "report/save_report_file.h"
// Before any system header: the file-system header names ::stat, which
// <sys/stat.h> also declares as a function.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "common/settings_store.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "platform/atomic_file.h"
#include "platform/filesystem.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "report/report_writer.h"
#include "report_test_support.h"
#include "shell/module_list.h"

namespace korvane {
namespace {

using test::RecordingSink;
using test::TempFolder;

class AnswerQuestion : public ReplaceQuestion {
 public:
  explicit AnswerQuestion(bool replace) : m_bReplace(replace) {}
  bool ConfirmReplace(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                      std::size_t newSize) override {
    asked.push_back({path, existing.FileSize(), newSize});
    return m_bReplace;
  }
  struct Ask {
    std::wstring path;
    std::uint64_t oldSize;
    std::size_t newSize;
  };
  std::vector<Ask> asked;

 private:
  bool m_bReplace;
};

class SaveReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_tmp.Path() / "Temp");
    m_fs = std::make_unique<ce::HostFileSystem>(m_tmp.Path());
  }
  std::string HostBytes(const char* name) {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_tmp.Path() / name, bytes), 0);
    return bytes;
  }
  void PutHostFile(const char* name, const std::string& bytes) {
    std::ofstream(m_tmp.Path() / name, std::ios::binary) << bytes;
  }

  TempFolder m_tmp;
  std::unique_ptr<ce::HostFileSystem> m_fs;
};

TEST_F(SaveReportFileTest, NewFileIsWrittenAndReported) {
  RecordingSink sink;
  AnswerQuestion question(false);
  EXPECT_TRUE(SaveReportFile(L"<r a=\"\u00e9\u20ac\"/>", L"\\Temp\\Dll.xml", *m_fs, question));
  EXPECT_EQ(HostBytes("Temp/Dll.xml"), "<r a=\"\xe9&#8364;\"/>");
  EXPECT_TRUE(question.asked.empty());
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, L"Save completed.");
  EXPECT_EQ(sink.shown[0].type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(SaveReportFileTest, ExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  PutHostFile("Temp/Dll.htm", "old report");
  {
    RecordingSink sink;
    AnswerQuestion no(false);
    EXPECT_FALSE(SaveReportFile(L"new", L"\\temp\\DLL.HTM", *m_fs, no));
    EXPECT_EQ(HostBytes("Temp/Dll.htm"), "old report");
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(no.asked[0].path, L"\\temp\\DLL.HTM");
    EXPECT_EQ(no.asked[0].oldSize, 10u);
    EXPECT_EQ(no.asked[0].newSize, 3u);
    EXPECT_TRUE(sink.shown.empty());
  }
  RecordingSink sink;
  AnswerQuestion yes(true);
  EXPECT_TRUE(SaveReportFile(L"new", L"\\Temp\\Dll.htm", *m_fs, yes));
  EXPECT_EQ(HostBytes("Temp/Dll.htm"), "new");
}

TEST_F(SaveReportFileTest, FileThatCannotBeCreatedShowsTheSystemReason) {
  const struct {
    const wchar_t* path;
    ce::DWORD error;
  } cases[] = {
      {L"\\Missing\\Dll.htm", ce::ERROR_PATH_NOT_FOUND},
      {L"\\Temp\\..\\..\\escape.htm", ce::ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    AnswerQuestion yes(true);
    EXPECT_FALSE(SaveReportFile(L"text", c.path, *m_fs, yes)) << ce::WideToUtf8(c.path);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].caption, L"Error Save File");
    EXPECT_EQ(sink.shown[0].text, ce::SystemMessageText(c.error));
  }
  EXPECT_FALSE(std::filesystem::exists(m_tmp.Path().parent_path() / "escape.htm"));
}

TEST_F(SaveReportFileTest, EmptyTextLeavesAnEmptyFileWithoutMessage) {
  RecordingSink sink;
  AnswerQuestion yes(true);
  EXPECT_TRUE(SaveReportFile(L"", L"\\Temp\\empty.htm", *m_fs, yes));
  EXPECT_EQ(HostBytes("Temp/empty.htm"), "");
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(SaveReportFileTest, DefaultQuestionAsksYesNoAndKeepsTheFileOnNo) {
  PutHostFile("Temp/r.htm", "keep");
  RecordingSink sink(IDNO);
  EXPECT_FALSE(SaveReportFile(L"new", L"\\Temp\\r.htm", *m_fs, CurrentReplaceQuestion()));
  EXPECT_EQ(HostBytes("Temp/r.htm"), "keep");
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, L"Confirm File Replace");
  EXPECT_TRUE(sink.shown[0].text.starts_with(L"A file named 'r.htm' already exists."));
}

TEST(ReplaceDetailsTest, NamesTheFileAndDatesBothVersionsInLocalTime) {
  ce::WIN32_FIND_DATA existing;
  existing.nFileSizeLow = 1536;
  // 2004-01-15 20:30:00 UTC, 12:30 in the Pacific winter.
  existing.ftLastWriteTime = ce::FileTimeFromUnix(1074198600, 0);
  const ce::SYSTEMTIME now{2004, 7, 0, 4, 9, 5, 7, 0};
  const ReplaceDetails d = MakeReplaceDetails(L"\\My Documents\\Dll.htm", existing, 100,
                                              ce::LocaleInfo(), ce::TimeZoneInfo(), now);
  EXPECT_EQ(d.message, L"A file named 'Dll.htm' already exists.");
  EXPECT_EQ(d.existingText, L"1.5 KB\nThursday, January 15, 2004\n12:30:00 PM");
  EXPECT_EQ(d.newText, L"100 bytes\nSunday, July 04, 2004\n9:05:07 AM");
}

TEST(SaveRulesTest, TypeSwitchRenamesTheExtension) {
  const struct {
    const wchar_t* name;
    int format;
    const wchar_t* renamed;
  } cases[] = {
      {L"Dll.htm", kReportXml, L"Dll.xml"},
      {L"Dll.xml", kReportHtml, L"Dll.htm"},
      {L"a.b.HTML", kReportXml, L"a.b.xml"},
      {L"DLL.XML", kReportHtml, L"DLL.htm"},
      {L"Dll.htm", kReportHtml, L"Dll.htm"},
      {L"report.txt", kReportXml, L"report.txt"},
      {L"myhtml", kReportXml, L"myhtml"},
      {L".xml", kReportHtml, L".htm"},
      {L"", kReportXml, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenameForFormat(c.name, c.format), c.renamed) << ce::WideToUtf8(c.name);
}

TEST(SaveRulesTest, OkCompletesNameAndFolder) {
  const struct {
    const wchar_t* name;
    const wchar_t* folder;
    int format;
    const wchar_t* path;
  } cases[] = {
      {L"report", L"\\Temp", kReportXml, L"\\Temp\\report.xml"},
      {L"report", L"\\Temp\\", kReportHtml, L"\\Temp\\report.htm"},
      {L"report.txt", L"", kReportXml, L"\\report.txt"},
      {L"Dll.htm", L"\\", kReportHtml, L"\\Dll.htm"},
  };
  for (const auto& c : cases) {
    SaveReportChoice choice;
    choice.fileName = c.name;
    choice.folder = c.folder;
    choice.format = c.format;
    ASSERT_TRUE(CompleteSaveChoice(choice, nullptr));
    EXPECT_EQ(choice.FullPath(), c.path);
  }
  SaveReportChoice empty;
  empty.folder = L"\\Temp";
  std::wstring message;
  EXPECT_FALSE(CompleteSaveChoice(empty, &message));
  EXPECT_EQ(message, L"File name cannot be empty.");
  EXPECT_EQ(empty.folder, L"\\Temp");
}

TEST(SaveRulesTest, OpenBoxesExcludeEachOther) {
  OpenAfterBoxes boxes;
  boxes.Set(kOpenFolderBox, true);
  EXPECT_TRUE(boxes.Checked(kOpenFolderBox));
  EXPECT_FALSE(boxes.Enabled(kOpenBrowserBox));
  boxes.Set(kOpenFolderBox, false);
  EXPECT_TRUE(boxes.Enabled(kOpenBrowserBox));
  boxes.Set(kOpenBrowserBox, true);
  boxes.Set(kOpenFolderBox, true);  // as if the disabled box were forced
  EXPECT_FALSE(boxes.Checked(kOpenBrowserBox));
  EXPECT_TRUE(boxes.Checked(kOpenFolderBox));

  SaveReportChoice choice;
  choice.fileName = L"x.htm";
  choice.openBrowserChecked = true;
  ASSERT_TRUE(CompleteSaveChoice(choice, nullptr));
  EXPECT_TRUE(choice.openAfter);
  EXPECT_TRUE(choice.openWithBrowser);
}

class SaveFlowTest : public SaveReportFileTest {
 protected:
  void SetUp() override {
    SaveReportFileTest::SetUp();
    setenv("KORVANE_NO_LAUNCH", "1", 1);
    m_shell = std::make_unique<ce::Shell>(*m_fs);
    SetSuiteShell(m_shell.get());
    SetSuiteRegistry(&m_registry);
  }
  void TearDown() override {
    SetSuiteShell(nullptr);
    SetSuiteRegistry(nullptr);
  }
  ce::Registry m_registry;
  std::unique_ptr<ce::Shell> m_shell;
};

TEST_F(SaveFlowTest, FolderStartsAtSpOrTheDocumentsFolder) {
  EXPECT_EQ(InitialReportFolder(&m_registry, m_shell.get()), L"\\My Documents");
  EXPECT_EQ(InitialReportFolder(nullptr, nullptr), L"\\");
  ASSERT_TRUE(StoreReportFolder(&m_registry, L"\\Temp\\"));
  EXPECT_EQ(InitialReportFolder(&m_registry, m_shell.get()), L"\\Temp\\");
  ce::RegKey key;
  ASSERT_EQ(m_registry.OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key), ce::ERROR_SUCCESS);
  EXPECT_EQ(m_registry.QueryRaw(key, L"sp")->type, ce::REG_SZ);
}

TEST_F(SaveFlowTest, PageSavesOnlyForReportModulesAndResultIsOpenedOnRequest) {
  RecordingSink sink;
  struct Call {
    int module, format;
    std::wstring path, title;
  };
  std::vector<Call> calls;
  bool result = true;
  auto page = [&](int module, int format, const std::wstring& path, std::wstring& title) {
    calls.push_back({module, format, path, title});
    return result;
  };
  SaveReportChoice choice;
  choice.fileName = L"Dll.htm";
  choice.folder = L"\\Temp\\";
  choice.header = L"Mine";
  for (int module : {1, 3, 13, 14})
    EXPECT_FALSE(SaveChosenReport(choice, *FindModule(module), page));
  EXPECT_TRUE(calls.empty());

  // Both boxes clear: saved, nothing opened.
  EXPECT_TRUE(SaveChosenReport(choice, *FindModule(kDlls), page));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, L"\\Temp\\Dll.htm");
  EXPECT_EQ(calls[0].title, L"Mine");
  EXPECT_TRUE(m_shell->Requests().empty());

  choice.openAfter = choice.openWithBrowser = true;
  EXPECT_TRUE(SaveChosenReport(choice, *FindModule(kDlls), page));
  choice.openWithBrowser = false;
  EXPECT_TRUE(SaveChosenReport(choice, *FindModule(kDlls), page));
  result = false;  // not written: nothing is opened
  EXPECT_FALSE(SaveChosenReport(choice, *FindModule(kDlls), page));
  const auto requests = m_shell->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, L"\\windows\\iexplore.exe");
  EXPECT_EQ(requests[0].parameters, L"\\Temp\\Dll.htm");
  EXPECT_EQ(requests[1].file, L"\\windows\\fexplore.exe");
  EXPECT_EQ(requests[1].parameters, L"\\Temp\\");
}

TEST_F(SaveFlowTest, FolderChooserPaths) {
  std::filesystem::create_directories(m_tmp.Path() / "Windows" / "Start Menu");
  std::filesystem::create_directories(m_tmp.Path() / "Windows" / "Fonts");
  PutHostFile("Windows/coredll.dll", "x");
  EXPECT_EQ(SubfolderNames(*m_fs, L"\\Windows"),
            (std::vector<std::wstring>{L"Fonts", L"Start Menu"}));
  EXPECT_EQ(SubfolderNames(*m_fs, L"\\"), (std::vector<std::wstring>{L"Temp", L"Windows"}));
  EXPECT_FALSE(HasSubfolder(*m_fs, L"\\Temp"));
  EXPECT_EQ(FolderPathOf({}), L"\\");
  EXPECT_EQ(FolderPathOf({L"Windows", L"Start Menu"}), L"\\Windows\\Start Menu");
  EXPECT_EQ(ChosenFolder(L"\\Windows\\Start Menu", m_shell.get()), L"\\Windows\\Start Menu\\");
  EXPECT_EQ(ChosenFolder(L"\\Windows\\coredll.dll", m_shell.get()), L"\\Windows\\");
  EXPECT_EQ(ChosenFolder(L"\\Windows\\", m_shell.get()), L"\\Windows\\");
  EXPECT_EQ(ChosenFolder(L"\\", m_shell.get()), L"\\");
  EXPECT_EQ(FolderPathParts(L"\\Windows\\Start Menu\\"),
            (std::vector<std::wstring>{L"Windows", L"Start Menu"}));
  EXPECT_EQ(FolderPathParts(L"Temp"), std::vector<std::wstring>{L"Temp"});
  EXPECT_TRUE(FolderPathParts(L"\\").empty());
}

}  // namespace
}  // namespace korvane
