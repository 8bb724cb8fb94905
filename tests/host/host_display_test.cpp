/*
 * Compares what a host-backed device image reports about the screen and its windows with what
 * xdpyinfo and xprop print for the same X display. Each test first skips without a display or its
 * tool, then opens an image with default options and checks the kernel's answers against numbers
 * or ids picked out of the tool's text. The tools are run live, so the expected values come from
 * the display in use.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_tools.h"
#include "platform/device_image.h"
#include "platform/host/host_kernel.h"
#include "platform/host/host_options.h"

namespace {

// The numbers on the rest of the line of `text` after `label`, in order
// ("dimensions:    1024x768 pixels" gives 1024, 768); empty without it.
std::vector<int> NumbersAfter(const std::string& text, const std::string& label) {
  std::vector<int> numbers;
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return numbers;
  const std::size_t end = text.find('\n', at);
  // With no newline after the label, npos as the count makes substr run to the end of the text.
  const std::string rest =
      text.substr(at + label.size(), end == std::string::npos ? end : end - at - label.size());
  for (std::size_t i = 0; i < rest.size();) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) {
      ++i;
      continue;
    }
    std::size_t digits = 0;
    // The digit count moves i past the whole number: in "1024x768" stoi stops at the x after 4
    // characters, so the next number read is 768, not 024.
    numbers.push_back(std::stoi(rest.substr(i), &digits));
    i += digits;
  }
  return numbers;
}

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

TEST(HostDisplay, ScreenAgreesWithXdpyinfo) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (ctest runs this test again under Xvfb)";
  const auto text = kvtest::ToolOutput("xdpyinfo");
  if (!text) GTEST_SKIP() << "xdpyinfo is not installed (x11-utils)";
  const std::vector<int> size = NumbersAfter(*text, "dimensions:");
  // The line may hold further numbers after width and height, so only a minimum is asked for.
  ASSERT_GE(size.size(), 2U) << *text;
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetKernel().GetDeviceCaps(ce::HORZRES), size[0]);
  EXPECT_EQ(image->GetKernel().GetDeviceCaps(ce::VERTRES), size[1]);
  const std::vector<int> depth = NumbersAfter(*text, "depth of root window:");
  ASSERT_FALSE(depth.empty()) << *text;
  EXPECT_EQ(image->GetKernel().GetDeviceCaps(ce::BITSPIXEL), depth[0]);
}

TEST(HostDisplay, WindowsAreTheWindowManagersClientList) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (ctest runs this test again under Xvfb)";
  if (!kvtest::HaveTool("xprop")) GTEST_SKIP() << "xprop is not installed (x11-utils)";
  auto image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  ASSERT_TRUE(image);
  ce::Kernel& kernel = image->GetKernel();
  const ce::HWND own = kernel.CreateWindowRecord(L"Korvane", L"Frame", true);
  const auto windows = kernel.EnumWindows();
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.front(), own);
  EXPECT_EQ(kernel.GetWindowThreadProcessId(own), kernel.GetCurrentProcessId());
  // "_NET_CLIENT_LIST(WINDOW): window id # 0x400007, 0x600003" or "not found".
  const std::string listed = kvtest::ToolOutput("xprop -root _NET_CLIENT_LIST").value_or("");
  std::size_t others = 0;
  for (ce::HWND hwnd : windows) {
    // Handles without the X11 bit have no X id that xprop could list.
    if (!ce::IsX11Handle(hwnd)) continue;
    ++others;
    char id[32];
    // Clearing the marker bit leaves the X window id, printed in hex as xprop prints it.
    std::snprintf(id, sizeof id, "0x%x", hwnd & ~ce::kX11WindowBit);
    EXPECT_NE(listed.find(id), std::string::npos) << id;
    EXPECT_TRUE(kernel.IsWindow(hwnd));
  }
  std::size_t xprop_ids = 0;
  for (std::size_t at = listed.find("0x"); at != std::string::npos; at = listed.find("0x", at + 2))
    ++xprop_ids;
  // When the property is not found no id is counted, so the kernel must then report no X11 window
  // either.
  EXPECT_LE(others, xprop_ids);
  EXPECT_FALSE(kernel.IsWindow(0x9FFFFFF0u));
}

}  // namespace
