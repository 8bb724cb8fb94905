// Message boxes and modal questions go through one sink, so the GUI shows
// them, tests answer them and command-line tools print them.
#pragma once

#include <string>

namespace korvane {

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual int Show(const std::wstring& text, const std::wstring& caption, unsigned type) = 0;
};

// The sink stays owned by the caller; nullptr restores the default, which
// prints to stderr and answers Cancel or No (never a destructive Yes).
void SetMessageBoxSink(MessageBoxSink* sink);
MessageBoxSink* CurrentMessageBoxSink();

// Caption "Korvane" when none is given.
int SuiteMessageBox(const std::wstring& text, const std::wstring& caption = L"",
                    unsigned type = MB_OK);

}  // namespace korvane
