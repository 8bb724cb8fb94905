// Where and why a device-image file could not be read.
#pragma once

#include <string>
#include <string_view>

namespace ce {

// Longest piece of a file's content (or of a typed argument) that an error
// message quotes, in bytes.
inline constexpr std::size_t kMaxQuotedBytes = 60;

// `text` as an error quotes it: whole when short, else its first
// kMaxQuotedBytes bytes (never cutting a UTF-8 sequence) and "...", so a
// huge key or line cannot flood the output.
inline std::string Excerpt(std::string_view text) {
  if (text.size() <= kMaxQuotedBytes) return std::string(text);
  std::size_t cut = kMaxQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

struct ParseError {
  std::string file;     // host path of the file
  int line = 0;         // 1-based line, 0 when not line-based
  std::string where;    // JSON path such as "processes[3].modules[0].path", or empty
  std::string message;  // what is wrong

  // "FILE:LINE: MESSAGE", "FILE: at WHERE: MESSAGE" or "FILE: MESSAGE".
  std::string ToString() const {
    std::string out = file;
    if (line > 0) out.append(":").append(std::to_string(line));
    out += ": ";
    if (!where.empty()) out.append("at ").append(where).append(": ");
    return out.append(message);
  }
};

}  // namespace ce
