// The suite's string formatter: wsprintf/swprintf semantics over a typed,
// run-time checked argument list, so every format is written exactly as the
// suite defines it ("%s\\%s", "%02X", "%4.1fMB", "%lu hour%s %d min%s ...").
//
// Conversions: %s (wide string; "(null)" for a null pointer), %c (character,
// or an integer code point), %d %i (signed), %u %x %X %o (unsigned), %f %e
// %E %g %G (double, always with '.' whatever the host locale), %%.
// Flags - 0 + space #, width, .precision, '*' for either (taken from an
// integer argument). Length modifiers: h (16 bit), hh (8 bit), l and none
// (32 bit, as on the device, so "%d" of 0xFFFFFFFF prints -1), ll and I64
// (64 bit), I32, and z/j/t/I (64 bit); 'w' and 'l' on %s/%c are accepted.
//
// Faults never crash or read past the argument list. A conversion whose
// argument is missing or of the wrong kind ("%d" given a string), or an
// integer that does not fit the conversion's size, is replaced in the output
// by a marker "%!<conversion>(<given>)" — e.g. "%!d(string)", "%!s(missing)",
// "%!x(range)" — where <given> is string, int, uint, double, char, missing
// or range. An unknown or unfinished conversion ("%y", a trailing "%000") is
// copied as written; %n writes nothing and is copied likewise. Arguments left
// over are ignored, as on Windows. Each fault, leftover arguments included,
// is reported once through the diagnostic hook below.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ce {

// One argument. Strings are held by view: build the arguments in the call
// that formats them (temporaries live until Format returns), never store a
// FormatArg made from a temporary string.
class FormatArg {
 public:
  enum class Kind { String, Signed, Unsigned, Double, Char };

  FormatArg(const wchar_t* s) : m_kind(Kind::String), m_str(s ? s : L""), m_null(s == nullptr) {}
  FormatArg(const std::wstring& s) : m_kind(Kind::String), m_str(s) {}
  FormatArg(std::wstring_view s) : m_kind(Kind::String), m_str(s) {}
  FormatArg(wchar_t c) : m_kind(Kind::Char), m_u(static_cast<std::uint32_t>(c)) {}
  FormatArg(char) = delete;  // narrow text is never a format argument
  FormatArg(const char*) = delete;
  template <std::signed_integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, wchar_t>) FormatArg(T v)
      : m_kind(Kind::Signed), m_i(v) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, wchar_t> && !std::same_as<T, bool>)
      FormatArg(T v)
      : m_kind(Kind::Unsigned), m_u(v) {}
  // A BOOL is an int. A template so that no pointer converts to it.
  template <std::same_as<bool> B>
  FormatArg(B b) : m_kind(Kind::Signed), m_i(b ? 1 : 0) {}
  FormatArg(double d) : m_kind(Kind::Double), m_d(d) {}

  Kind kind() const { return m_kind; }
  std::wstring_view str() const { return m_str; }
  bool is_null() const { return m_null; }
  std::int64_t i() const { return m_i; }
  std::uint64_t u() const { return m_u; }
  double d() const { return m_d; }

 private:
  Kind m_kind;
  std::wstring_view m_str;
  bool m_null = false;
  std::int64_t m_i = 0;
  std::uint64_t m_u = 0;
  double m_d = 0;
};

std::wstring Format(std::wstring_view fmt, std::initializer_list<FormatArg> args);
std::wstring Format(std::wstring_view fmt, std::span<const FormatArg> args);
inline std::wstring Format(std::wstring_view fmt) {
  return Format(fmt, std::span<const FormatArg>{});
}

// Receives one line per formatting fault, naming the format and the fault,
// e.g. `Format("Size: %d"): argument 1 for %d is a string`. The default hook
// writes the line to standard error (the desktop's stand-in for the debugger
// output). Returns the previous hook; an empty function silences reports.
using FormatDiagnosticHook = std::function<void(std::wstring_view message)>;
FormatDiagnosticHook SetFormatDiagnosticHook(FormatDiagnosticHook hook);

}  // namespace ce
