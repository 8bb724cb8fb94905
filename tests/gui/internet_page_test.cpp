/*
 * Drives the internet options page through its own links, on a sample image holding caches,
 * cookies, history and typed addresses. Open brings the page up by its menu command, and Tap
 * presses a link and lets the events run. Results are checked in the headings and also behind the
 * page's back, in the image's files and in its registry file read afresh.
 */
#include "modules/system/internet_page.h"

#include <algorithm>
#include <filesystem>

#include "framework/link_label_ctrl.h"
#include "gui_support.h"
#include "platform/device_image.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "shell_requests.h"

namespace korvane::test {
namespace {

using Page = CInternetOptionsPage;

class InternetPageTest : public FrameTest {
 protected:
  Page* Open() {
    Command(cmd::kInternetOption);
    return dynamic_cast<Page*>(m_host->CurrentPage());
  }
  // A failed assertion here returns from Tap only; the calling test carries on.
  void Tap(Page* page, int id) {
    auto* link = dynamic_cast<CLinkLabel*>(page->Control(id));
    ASSERT_NE(link, nullptr) << id;
    link->SimulateTap();
    Pump();
  }
  std::filesystem::path Host(const std::wstring& devicePath) const {
    std::string relative = ce::WideToUtf8(devicePath);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Dropping the first character makes the path relative, since joining an absolute path would
    // discard m_dir. For example, "\Windows\a.txt" ends up as device/fs/Windows/a.txt. The device
    // path must not be empty.
    return m_dir / "device" / "fs" / relative.substr(1);
  }
};

TEST_F(InternetPageTest, MeasuresTheSampleCachesAndClearsThem) {
  Page* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsLoaded());
  EXPECT_EQ(page->Folders().cache, L"\\Windows\\Profiles\\guest\\Temporary Internet Files");
  // The sample browser has cached pages, history and cookies, and typed
  // addresses.
  for (int heading : {Page::kCacheHeading, Page::kHistoryHeading, Page::kCookiesHeading}) {
    const std::wstring text = page->HeadingText(heading);
    EXPECT_NE(text.find(L"(Size: "), std::wstring::npos) << text;
    // The opening bracket matters: "(Size: 10 bytes)" contains "0 bytes)" too, but does not match
    // this text.
    EXPECT_EQ(text.find(L"(Size: 0 bytes)"), std::wstring::npos) << text;
  }
  EXPECT_EQ(page->HeadingText(Page::kAddressHeading).find(L"(0 item(s)"), std::wstring::npos);

  Tap(page, Page::kDeleteFiles);
  EXPECT_NE(page->HeadingText(Page::kCacheHeading).find(L"(Size: 0 bytes)"), std::wstring::npos)
      << page->HeadingText(Page::kCacheHeading);
  Tap(page, Page::kClearCookies);
  EXPECT_EQ(page->HeadingText(Page::kCookiesHeading), L"Cookies (Size: 0 bytes)");
  // The cookies went; the browser's own index file stays, and its folder.
  EXPECT_FALSE(
      std::filesystem::exists(Host(page->Folders().cookies + L"\\mara@contoso.example[2].txt")));
  EXPECT_TRUE(std::filesystem::exists(Host(page->Folders().cookies + L"\\index.dat")));
  Tap(page, Page::kClearHistory);
  EXPECT_EQ(page->HeadingText(Page::kHistoryHeading), L"History (Size: 0 bytes)");
  Tap(page, Page::kClearAddresses);
  EXPECT_EQ(page->HeadingText(Page::kAddressHeading), L"Address History (0 item(s) found)");

  // The clearing reached the image's registry file.
  auto reloaded = ce::Registry::Load(m_dir / "device" / "registry.reg", nullptr);
  ASSERT_TRUE(reloaded);
  ce::RegKey key;
  ASSERT_EQ(reloaded->OpenKey(ce::RootKey::LocalMachine, L"Explorer\\AddressHistory", key),
            ce::ERROR_SUCCESS);
  // Starts at a value other than zero, so a query that fails without writing a count cannot pass
  // for an emptied key.
  ce::DWORD values = 99;
  reloaded->QueryInfoKey(key, nullptr, &values);
  EXPECT_EQ(values, 0u);
}

TEST_F(InternetPageTest, ViewFilesOpensTheCacheFolderInTheExplorer) {
  Page* page = Open();
  ASSERT_NE(page, nullptr);
  Tap(page, Page::kViewFiles);
  const auto requests = OpenRequests(*m_device);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, L"\\windows\\fexplore.exe");
  EXPECT_EQ(requests[0].second, page->Folders().cache);
}

}  // namespace
}  // namespace korvane::test
