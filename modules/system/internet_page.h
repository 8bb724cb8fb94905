// CInternetOptionsPage: module 13, the space the browser's caches take and
// links that empty them at once: temporary Internet files, history,
// cookies and the typed-address list.
#pragma once

#include <wx/font.h>

#include <string>

#include "framework/module_page.h"
#include "modules/system/internet_cache.h"

namespace ce {
class FileSystem;
class Registry;
}  // namespace ce

namespace korvane {

class CInternetOptionsPage : public CModulePage {
 public:
  static constexpr int kTemplate = 140;
  static constexpr int kCacheHeading = 1009;
  static constexpr int kHistoryHeading = 1012;
  static constexpr int kCookiesHeading = 1013;
  static constexpr int kAddressHeading = 1014;
  static constexpr int kViewFiles = 1037;
  static constexpr int kDeleteFiles = 1038;
  static constexpr int kClearHistory = 1039;
  static constexpr int kClearCookies = 1040;
  static constexpr int kClearAddresses = 1041;

  CInternetOptionsPage();

  void Refresh(bool reload) override;
  void Activate(bool) override {}
  // Module 13 has no report; the host never asks.
  bool SaveReport(int, int, const std::wstring&, std::wstring&) override { return true; }

  // A tap on one of the five links.
  void OnLink(int id);
  const BrowserFolders& Folders() const { return m_folders; }
  std::wstring HeadingText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void UpdateCache();
  void UpdateHistory();
  void UpdateCookies();
  void UpdateAddresses();
  void SetHeading(int id, const std::wstring& text);

  BrowserFolders m_folders;
  wxFont m_linkFont;
};

}  // namespace korvane
