/*
 * Routes every SuiteMessageBox call to the installed sink, or to a stderr printer that answers at
 * once without waiting for input.
 */
#include "common/message_box.h"

#include <cstdio>

#include "platform/text.h"

namespace korvane {
namespace {

class StderrSink : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    std::fprintf(stderr, "%s: %s\n", ce::WideToUtf8(caption).c_str(), ce::WideToUtf8(text).c_str());
    // The low four bits hold the button set and the icon flags start at 0x10: MB_YESNO with
    // MB_ICONQUESTION is 0x24, masked to 4, so the answer is IDNO.
    switch (type & 0xF) {
      case MB_OKCANCEL:
      case MB_YESNOCANCEL:
        return IDCANCEL;
      case MB_YESNO:
        return IDNO;
      default:
        return IDOK;
    }
  }
};

StderrSink g_stderrSink;
MessageBoxSink* g_sink = nullptr;

}  // namespace

void SetMessageBoxSink(MessageBoxSink* sink) { g_sink = sink; }

MessageBoxSink* CurrentMessageBoxSink() { return g_sink ? g_sink : &g_stderrSink; }

int SuiteMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type) {
  return CurrentMessageBoxSink()->Show(text, caption.empty() ? L"Korvane" : caption, type);
}

}  // namespace korvane
