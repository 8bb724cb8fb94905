// The GUI tests' fixture: a shown frame to hold the control under test and
// a fresh registry as the suite's.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <optional>
#include <string>

#include "common/suite_services.h"
#include "platform/registry.h"

namespace korvane {

// A frame per test, and the suite's registry pointing at a fresh one.
class ListsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "lists", wxDefaultPosition, wxSize(480, 400));
    frame->Show();
    SetSuiteRegistry(&registry);
  }
  void TearDown() override {
    SetSuiteRegistry(nullptr);
    // At once, while nothing can paint the lists of models already gone.
    delete frame;
  }
  std::optional<std::wstring> Setting(const wchar_t* name) {
    ce::RegKey key;
    if (registry.OpenKey(ce::RootKey::CurrentUser, L"Software\\Brellwick\\Korvane\\Settings",
                         key) != ce::ERROR_SUCCESS)
      return std::nullopt;
    return registry.QueryString(key, name);
  }
  wxFrame* frame = nullptr;
  ce::Registry registry;
};

}  // namespace korvane
