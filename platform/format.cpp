/*
 * Expands printf-style wide format strings against typed arguments that are checked as they are
 * used. Run scans once from left to right, copies plain text and passes control to Conversion at a
 * percent sign; that parses the directive, takes the arguments and calls the renderer for the
 * conversion letter. The index m_next is shared by '*' fields and values, so the parsing order is
 * also the argument order. Results and fault markers collect in m_out, while fault messages go to
 * one process-wide hook guarded by a mutex.
 */
#include "platform/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/text.h"

namespace ce {
namespace {

// Widths and precisions beyond this are clamped: format strings are the
// program's own, and a typo must not ask for gigabytes.
constexpr int kMaxField = 65536;

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

// Hands out a reference to the shared hook, so callers hold HookMutex for as long as they read or
// replace it.
FormatDiagnosticHook& Hook() {
  static FormatDiagnosticHook hook = [](std::wstring_view message) {
    std::fprintf(stderr, "%s\n", WideToUtf8(message).c_str());
  };
  return hook;
}

void Report(std::wstring_view fmt, const std::wstring& what) {
  FormatDiagnosticHook hook;
  {
    // The hook is copied under the lock and called after it is released. Holding the mutex during
    // the call could deadlock a hook that itself formats a faulty string or installs another hook.
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (hook) hook(L"Format(\"" + std::wstring(fmt) + L"\"): " + what);
}

const wchar_t* KindName(FormatArg::Kind kind) {
  switch (kind) {
    case FormatArg::Kind::String:
      return L"string";
    case FormatArg::Kind::Signed:
      return L"int";
    case FormatArg::Kind::Unsigned:
      return L"uint";
    case FormatArg::Kind::Double:
      return L"double";
    case FormatArg::Kind::Char:
      return L"char";
  }
  return L"?";
}

// Widens byte by byte, which is right only for ASCII; the number renderers pass nothing else.
std::wstring Widen(std::string_view s) { return std::wstring(s.begin(), s.end()); }

struct Directive {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // -1: none given
  int bits = 32;
  wchar_t conv = 0;
};

// Walks the format, consuming arguments in order.
class Formatter {
 public:
  Formatter(std::wstring_view fmt, std::span<const FormatArg> args) : m_fmt(fmt), m_args(args) {}

  // Moves m_out away and leaves m_next where it stopped, so a Formatter is good for one run.
  std::wstring Run() {
    std::size_t i = 0;
    while (i < m_fmt.size()) {
      const std::size_t pct = m_fmt.find(L'%', i);
      if (pct == std::wstring_view::npos) {
        m_out.append(m_fmt.substr(i));
        break;
      }
      m_out.append(m_fmt.substr(i, pct - i));
      // Conversion returns at least pct + 1, so the scan moves on even after a lone percent sign
      // at the end.
      i = Conversion(pct);
    }
    if (m_next < m_args.size())
      Report(m_fmt, std::to_wstring(m_args.size() - m_next) + L" argument(s) left over");
    return std::move(m_out);
  }

 private:
  // Handles the conversion starting at fmt[pct] == '%'; returns the index
  // just past it.
  std::size_t Conversion(std::size_t pct) {
    std::size_t i = pct + 1;
    // Only two adjacent percent signs make a literal one; "%5%" is parsed as a directive and
    // copied as an unknown conversion.
    if (i < m_fmt.size() && m_fmt[i] == L'%') {
      m_out += L'%';
      return i + 1;
    }
    Directive directive;
    // A bad '*' is held back until the conversion letter is known, because the marker contains
    // that letter. If both stars fail, the second reason replaces the first.
    std::optional<std::wstring> star_fault;
    ParseFlags(directive, i);
    ParseWidth(directive, i, star_fault);
    ParsePrecision(directive, i, star_fault);
    ParseLength(directive, i);
    const wchar_t conv = i < m_fmt.size() ? m_fmt[i] : 0;
    const std::wstring_view written = m_fmt.substr(pct, (i < m_fmt.size() ? i + 1 : i) - pct);
    if (!IsKnown(conv)) {
      m_out.append(written);
      Report(m_fmt, conv ? L"unknown conversion " + std::wstring(written)
                         : L"unfinished conversion " + std::wstring(written));
      return conv ? i + 1 : i;
    }
    directive.conv = conv;
    // Taken even after a star fault, so that later conversions keep their own arguments: "%*d %d"
    // with "a", 1, 2 gives "%!d(string) 2".
    const FormatArg* arg = Take();
    if (star_fault) {
      Fault(written, conv, *star_fault, L"'*' argument is " + *star_fault);
    } else if (!arg) {
      Fault(written, conv, L"missing", L"no argument");
    } else {
      Convert(written, directive, *arg);
    }
    return i + 1;
  }

  static bool IsKnown(wchar_t c) {
    return c && std::wstring_view(L"sScCdiuxXofFeEgG").find(c) != std::wstring_view::npos;
  }

  // Does not advance at the end of the list, so m_next never passes m_args.size() and the
  // subtraction in Run cannot wrap.
  const FormatArg* Take() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }

  // Flags may repeat and come in any order. Zeros are used up here, so "%08x" sets the zero flag
  // and leaves 8 as the width.
  void ParseFlags(Directive& directive, std::size_t& i) const {
    for (; i < m_fmt.size(); ++i) {
      switch (m_fmt[i]) {
        case L'-':
          directive.left = true;
          break;
        case L'0':
          directive.zero = true;
          break;
        case L'+':
          directive.plus = true;
          break;
        case L' ':
          directive.space = true;
          break;
        case L'#':
          directive.alt = true;
          break;
        default:
          return;
      }
    }
  }

  int ParseNumber(std::size_t& i) const {
    long long n = 0;
    bool clamped = false;
    for (; i < m_fmt.size() && m_fmt[i] >= L'0' && m_fmt[i] <= L'9'; ++i) {
      n = n * 10 + (m_fmt[i] - L'0');
      if (n > kMaxField) {
        // Clamping inside the loop keeps n * 10 from overflowing on a long run of digits, while
        // the remaining digits are still consumed.
        n = kMaxField;
        clamped = true;
      }
    }
    if (clamped)
      Report(m_fmt, L"field width or precision clamped to " + std::to_wstring(kMaxField));
    return static_cast<int>(n);
  }

  // A '*' takes an integer argument; anything else is recorded as a fault.
  std::optional<int> StarValue(std::optional<std::wstring>& fault) {
    const FormatArg* arg = Take();
    if (!arg) {
      fault = L"missing";
      return std::nullopt;
    }
    long long v = 0;
    if (arg->kind() == FormatArg::Kind::Signed) {
      v = arg->i();
    } else if (arg->kind() == FormatArg::Kind::Unsigned && arg->u() <= kMaxField) {
      v = static_cast<long long>(arg->u());
    } else {
      // An unsigned value arrives here only when it exceeds kMaxField, hence "range"; other kinds
      // are named in the marker.
      fault = arg->kind() == FormatArg::Kind::Unsigned ? L"range" : KindName(arg->kind());
      return std::nullopt;
    }
    if (v > kMaxField) v = kMaxField;
    if (v < -kMaxField) v = -kMaxField;
    return static_cast<int>(v);
  }

  // A negative '*' value means left alignment: -8 sets left and a width of 8. After a fault the
  // width stays 0.
  void ParseWidth(Directive& directive, std::size_t& i, std::optional<std::wstring>& fault) {
    if (i < m_fmt.size() && m_fmt[i] == L'*') {
      ++i;
      if (auto v = StarValue(fault)) {
        if (*v < 0) directive.left = true;
        directive.width = *v < 0 ? -*v : *v;
      }
      return;
    }
    directive.width = ParseNumber(i);
  }

  void ParsePrecision(Directive& directive, std::size_t& i, std::optional<std::wstring>& fault) {
    if (i >= m_fmt.size() || m_fmt[i] != L'.') return;
    ++i;
    if (i < m_fmt.size() && m_fmt[i] == L'*') {
      ++i;
      if (auto v = StarValue(fault)) directive.precision = *v < 0 ? -1 : *v;
      return;
    }
    directive.precision = ParseNumber(i);
  }

  void ParseLength(Directive& directive, std::size_t& i) const {
    const std::wstring_view rest = m_fmt.substr(i);
    struct Modifier {
      std::wstring_view text;
      int bits;
    };
    // Longer spellings come before their own prefixes, since the first match wins. With "I" ahead
    // of "I64", "%I64d" would leave '6' as the conversion letter.
    static constexpr Modifier kModifiers[] = {
        {L"I64", 64}, {L"I32", 32}, {L"hh", 8}, {L"ll", 64}, {L"h", 16}, {L"l", 32},
        {L"L", 64},   {L"I", 64},   {L"z", 64}, {L"j", 64},  {L"t", 64}, {L"w", 32},
    };
    for (const auto& m : kModifiers) {
      if (rest.starts_with(m.text)) {
        directive.bits = m.bits;
        i += m.text.size();
        return;
      }
    }
  }

  // Writes the marker in place of the value, without padding. After a successful Take, m_next is
  // the one-based number of the argument just taken.
  void Fault(std::wstring_view written, wchar_t conv, std::wstring_view given,
             const std::wstring& why) {
    m_out += L"%!";
    m_out += conv;
    m_out += L'(';
    m_out.append(given);
    m_out += L')';
    Report(m_fmt, std::wstring(written) + L" (argument " + std::to_wstring(m_next) + L"): " + why);
  }

  // Integers and doubles are not converted into each other: "%f" given the int 3 yields
  // "%!f(int)". IsKnown has filtered the letters, so default covers d, i, u, x, X and o.
  void Convert(std::wstring_view written, const Directive& directive, const FormatArg& arg) {
    switch (directive.conv) {
      case L's':
      case L'S':
        if (arg.kind() != FormatArg::Kind::String)
          return Fault(written, directive.conv, KindName(arg.kind()),
                       L"argument is " + std::wstring(KindName(arg.kind())));
        return String(directive, arg);
      case L'c':
      case L'C':
        return Char(written, directive, arg);
      case L'f':
      case L'F':
      case L'e':
      case L'E':
      case L'g':
      case L'G':
        if (arg.kind() != FormatArg::Kind::Double)
          return Fault(written, directive.conv, KindName(arg.kind()),
                       L"argument is " + std::wstring(KindName(arg.kind())));
        return Double(directive, arg.d());
      default:
        return Integer(written, directive, arg);
    }
  }

  void Pad(const Directive& directive, std::wstring_view body) {
    const std::size_t width = static_cast<std::size_t>(directive.width);
    const std::size_t fill = body.size() < width ? width - body.size() : 0;
    if (!directive.left) m_out.append(fill, L' ');
    m_out.append(body);
    if (directive.left) m_out.append(fill, L' ');
  }

  void String(const Directive& directive, const FormatArg& arg) {
    std::wstring_view text = arg.is_null() ? std::wstring_view(L"(null)") : arg.str();
    // Precision counts wchar_t units and cuts the null text too, so "%.3s" of a null pointer
    // prints "(nu".
    if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
      text = text.substr(0, static_cast<std::size_t>(directive.precision));
    Pad(directive, text);
  }

  void Char(std::wstring_view written, const Directive& directive, const FormatArg& arg) {
    std::uint64_t code = 0;
    switch (arg.kind()) {
      case FormatArg::Kind::Char:
      case FormatArg::Kind::Unsigned:
        code = arg.u();
        break;
      case FormatArg::Kind::Signed:
        code = arg.i() < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(arg.i());
        break;
      default:
        return Fault(written, directive.conv, KindName(arg.kind()),
                     L"argument is " + std::wstring(KindName(arg.kind())));
    }
    if (code > 0x10FFFF) return Fault(written, directive.conv, L"range", L"not a character code");
    const wchar_t ch = static_cast<wchar_t>(code);
    Pad(directive, std::wstring_view(&ch, 1));
  }

  void Integer(std::wstring_view written, const Directive& directive, const FormatArg& arg) {
    std::uint64_t raw = 0;
    bool negative_arg = false;
    switch (arg.kind()) {
      case FormatArg::Kind::Signed:
        raw = static_cast<std::uint64_t>(arg.i());
        negative_arg = arg.i() < 0;
        break;
      case FormatArg::Kind::Unsigned:
      case FormatArg::Kind::Char:
        raw = arg.u();
        break;
      default:
        return Fault(written, directive.conv, KindName(arg.kind()),
                     L"argument is " + std::wstring(KindName(arg.kind())));
    }
    // A shift by 64 is undefined, so 64-bit sizes get their mask directly. For 16 bits the mask is
    // 0xFFFF: -32768 fits because its complement is 0x7FFF, and -32769 does not.
    const std::uint64_t mask =
        directive.bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << directive.bits) - 1;
    // The value must fit the conversion's size as either signed or unsigned,
    // as an argument of that size on the device would.
    const bool fits = negative_arg ? (directive.bits >= 64 || ~raw <= (mask >> 1)) : raw <= mask;
    if (!fits)
      return Fault(written, directive.conv, L"range",
                   L"value does not fit " + std::to_wstring(directive.bits) + L" bits");
    // Drops the sign extension of a negative argument, so -1 under "%x" prints ffffffff and not
    // sixteen digits.
    raw &= mask;
    const bool is_signed = directive.conv == L'd' || directive.conv == L'i';
    bool negative = false;
    std::uint64_t magnitude = raw;
    // The top bit of the chosen size decides the sign, whatever the argument's kind: 65535 under
    // "%hd" passes the range check and prints -1.
    if (is_signed && directive.bits < 64 && (raw >> (directive.bits - 1)) & 1) {
      negative = true;
      magnitude = (~raw + 1) & mask;
    } else if (is_signed && directive.bits >= 64 && static_cast<std::int64_t>(raw) < 0) {
      negative = true;
      // Negating in unsigned arithmetic also handles the lowest 64-bit value, whose magnitude does
      // not fit int64_t.
      magnitude = ~raw + 1;
    }
    const int base = directive.conv == L'o'                               ? 8
                     : (directive.conv == L'x' || directive.conv == L'X') ? 16
                                                                          : 10;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    std::string digits(buf, res.ptr);
    if (directive.conv == L'X')
      for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (directive.precision == 0 && magnitude == 0) digits.clear();
    // Precision zeros go into the digits, behind the sign: "%.4d" of -7 prints -0007.
    if (directive.precision > 0 && digits.size() < static_cast<std::size_t>(directive.precision))
      digits.insert(0, static_cast<std::size_t>(directive.precision) - digits.size(), '0');
    std::string prefix;
    if (negative) {
      prefix = "-";
    } else if (is_signed && directive.plus) {
      prefix = "+";
    } else if (is_signed && directive.space) {
      prefix = " ";
    }
    if (directive.alt && magnitude != 0 && base == 16)
      prefix += directive.conv == L'X' ? "0X" : "0x";
    // Tested after the precision zeros, so an existing leading zero is not doubled; "%#.0o" of 0
    // still prints 0.
    if (directive.alt && base == 8 && (digits.empty() || digits[0] != '0'))
      digits.insert(0, 1, '0');
    // A given precision switches the 0 flag off: "%08.3d" of 5 prints five spaces and then 005.
    Numeric(directive, prefix, digits, directive.precision < 0);
  }

  // Sign or prefix, then zeros when the 0 flag asks for them, then digits.
  void Numeric(const Directive& directive, const std::string& prefix, const std::string& digits,
               bool zero_allowed) {
    const std::size_t len = prefix.size() + digits.size();
    const std::size_t width = static_cast<std::size_t>(directive.width);
    // "%08.2f" of -1.5 has "-" and "1.50", five characters, so three zeros go between them:
    // -0001.50. The default Directive has width 0 and keeps Pad from adding more.
    if (directive.zero && !directive.left && zero_allowed && len < width) {
      Pad(Directive{}, Widen(prefix) + std::wstring(width - len, L'0') + Widen(digits));
      return;
    }
    Pad(directive, Widen(prefix + digits));
  }

  void Double(const Directive& directive, double value) {
    const bool upper = directive.conv == L'E' || directive.conv == L'G' || directive.conv == L'F';
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::string prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
    std::string digits;
    const bool finite = std::isfinite(magnitude);
    if (!finite) {
      digits = std::isnan(magnitude) ? "nan" : "inf";
    } else {
      const int precision = directive.precision < 0 ? 6 : directive.precision;
      std::chars_format style = std::chars_format::fixed;
      int p = precision;
      if (directive.conv == L'e' || directive.conv == L'E') style = std::chars_format::scientific;
      if (directive.conv == L'g' || directive.conv == L'G') {
        style = std::chars_format::general;
        if (p == 0) p = 1;
      }
      // Fixed output of the largest double needs 309 integer digits.
      std::string buf(static_cast<std::size_t>(p) + 400, '\0');
      // Fixed output needs at most 309 digits, a point and p decimals, which fits p + 400, so
      // res.ec is not tested.
      auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, style, p);
      digits.assign(buf.data(), res.ptr);
      if (directive.alt && digits.find('.') == std::string::npos &&
          style != std::chars_format::scientific)
        digits += '.';
    }
    if (upper)
      for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Infinity and NaN are not zero-filled: "%06f" of infinity is padded with three spaces.
    Numeric(directive, prefix, digits, finite);
  }

  std::wstring_view m_fmt;
  std::span<const FormatArg> m_args;
  std::size_t m_next = 0;
  std::wstring m_out;
};

}  // namespace

std::wstring Format(std::wstring_view fmt, std::span<const FormatArg> args) {
  return Formatter(fmt, args).Run();
}

std::wstring Format(std::wstring_view fmt, std::initializer_list<FormatArg> args) {
  return Format(fmt, std::span<const FormatArg>(args.begin(), args.size()));
}

FormatDiagnosticHook SetFormatDiagnosticHook(FormatDiagnosticHook hook) {
  std::lock_guard lock(HookMutex());
  // Moving from the hook leaves it in an unspecified state, so the new one must be assigned under
  // the same lock.
  FormatDiagnosticHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace ce
