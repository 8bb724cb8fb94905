// CAboutPage: module 14, the product's name and version and the maker's
// web address. No data, no report.
#pragma once

#include "framework/module_page.h"

namespace korvane {

class CAboutPage : public CModulePage {
 public:
  CAboutPage();
  void Activate(bool) override {}
  bool SaveReport(int, int, const std::wstring&, std::wstring&) override { return false; }

 protected:
  void OnInitDialog() override;
};

}  // namespace korvane
