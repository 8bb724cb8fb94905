/*
 * Reads small text files of the machine and cuts them into lines, fields and values. ReadHostText
 * does the reading: ReadHostLine keeps its first line, and ReadHostNumber parses that. Lines and
 * Fields return views into the caller's text, which must stay alive and unchanged while they are
 * used; KeyValue and UnescapeMountField return strings of their own. What cannot be read or found
 * comes back as nullopt or an empty list.
 */
#include "platform/host/host_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <limits>

#include "platform/text.h"

namespace ce {

std::optional<std::string> ReadHostText(const std::filesystem::path& file, std::size_t max_bytes) {
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  bool failed = false;
  // Files in /proc report a size of 0, so the end is found by reading until nothing comes.
  while (text.size() < max_bytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) failed = true;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // An error part way drops what was read, so a broken read is not taken for a short file.
  if (failed) return std::nullopt;
  // The last block can overshoot: with a cap of 5000, two full reads give 8192 bytes.
  if (text.size() > max_bytes) text.resize(max_bytes);
  return text;
}

std::optional<std::string> ReadHostLine(const std::filesystem::path& file) {
  auto text = ReadHostText(file, 4096);
  if (!text) return std::nullopt;
  if (auto end = text->find('\n'); end != std::string::npos) text->resize(end);
  return text;
}

// Text after the number is ignored, so "42 kB" gives 42; no digits, or a value past 64 bits, gives
// nullopt.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ReadHostNumber(const std::filesystem::path& file) {
  auto line = ReadHostLine(file);
  return line ? ParseDecimal(*line) : std::nullopt;
}

// A newline ends a line rather than starting one: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// A run of separators counts as one, so no field is empty.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    if (end > pos) fields.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// The first line that starts with the key and '=' wins.
std::optional<std::string> KeyValue(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
      continue;
    std::string_view value = line.substr(key.size() + 1);
    // Two characters at least, so that a lone quote is not taken as its own pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::nullopt;
}

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash without three octal digits after it is kept as it is. For "\040" the sum is 0 *
    // 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && field.size() - i >= 4 &&
        field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> HostFolderNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

DWORD Saturate32(std::uint64_t value) {
  constexpr std::uint64_t kMax = std::numeric_limits<DWORD>::max();
  return static_cast<DWORD>(value > kMax ? kMax : value);
}

std::optional<std::wstring> DevicePathOf(const std::filesystem::path& root,
                                         const std::filesystem::path& host_path) {
  // Normalising works on the text alone and does not follow links. Trailing slashes go, so "/mnt/"
  // and "/mnt" are the same root.
  std::string r = root.lexically_normal().string();
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  const std::string p = host_path.lexically_normal().string();
  std::string_view rest = p;
  if (r != "/") {
    // The character after the root must be a slash, or "/mnt2/x" would pass as lying under "/mnt".
    if (p.compare(0, r.size(), r) != 0 || (p.size() > r.size() && p[r.size()] != '/'))
      return std::nullopt;
    rest.remove_prefix(r.size());
  }
  std::wstring device = Utf8ToWide(rest);
  for (wchar_t& c : device)
    if (c == L'/') c = L'\\';
  while (device.size() > 1 && device.back() == L'\\') device.pop_back();
  // The root itself leaves nothing and becomes L"\".
  return device.empty() ? std::wstring(L"\\") : device;
}

}  // namespace ce
