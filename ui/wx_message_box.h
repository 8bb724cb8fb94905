// The suite's message boxes shown with wx, owned by the main frame.
#pragma once

#include "common/message_box.h"

namespace korvane::ui {

class WxMessageBoxSink : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;
};

}  // namespace korvane::ui
