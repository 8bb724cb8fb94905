// Writing the registry as .reg text straight from its stored keys and
// values, without copying them out first. Internal to the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace ce::detail {

struct RegNode;

// "Windows Registry Editor Version 5.00" and its line end.
void AppendRegHeader(std::string& out);
// Text on its way out: with a sink, whatever has collected is handed to it
// between keys once it passes a megabyte, so a large registry is never
// held whole as text.
struct RegTextOut {
  std::string text;
  const std::function<void(std::string_view)>* sink = nullptr;

  void FlushIfLarge() {
    if (sink != nullptr && text.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (sink != nullptr && !text.empty()) (*sink)(text);
    text.clear();
  }
};

// `node` and every key below it, each as a blank line, "[path]" and its
// values; `path` names `node`.
void AppendRegTree(RegTextOut& out, const RegNode& node, std::wstring_view path);
// One value's entry without the line end: "name"=data, or @=data for the
// unnamed value.
void AppendRegValue(std::string& out, std::wstring_view name, DWORD type, const std::uint8_t* data,
                    std::size_t size);

}  // namespace ce::detail
