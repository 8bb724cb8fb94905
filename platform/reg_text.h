// Writing the registry as .reg text straight from its stored keys and
// values, without copying them out first. Internal to the registry.
#pragma once

#include <cstddef>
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
// Keys whose text the loaded file holds as written are copied from
// `source`: runs of them that follow each other there go out as one piece,
// straight from the file's bytes when there is a sink.
struct RegTextOut {
  std::string text;
  const std::function<void(std::string_view)>* sink = nullptr;
  std::string_view source;   // the text the registry was loaded from, if kept
  std::string_view pending;  // of source, to come after `text`

  // `text`, to append to after whatever is pending.
  std::string& Text() {
    PutPending();
    return text;
  }
  void AppendSource(std::string_view span) {
    if (!pending.empty() && pending.data() + pending.size() == span.data()) {
      pending = std::string_view(pending.data(), pending.size() + span.size());
      return;
    }
    PutPending();
    pending = span;
  }
  void FlushIfLarge() {
    if (sink != nullptr && text.size() >= (1u << 20)) FlushText();
  }
  // Everything collected so far: to the sink, or into `text` without one.
  void Flush() {
    PutPending();
    FlushText();
  }

 private:
  void PutPending() {
    if (pending.empty()) return;
    if (sink != nullptr && pending.size() >= (1u << 16)) {
      FlushText();
      (*sink)(pending);
    } else {
      text.append(pending);
    }
    pending = {};
  }
  void FlushText() {
    if (sink == nullptr) return;
    if (!text.empty()) (*sink)(text);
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
// The same with the name in Latin-1, a character per byte.
void AppendRegValue(std::string& out, std::string_view latin1_name, DWORD type,
                    const std::uint8_t* data, std::size_t size);

// The length of the UTF-8 sequence starting at `p` (a byte from 0x80 on)
// before `end`, or 0 when it is not a well-formed one: a line holding
// such a sequence is read as ANSI.
std::size_t Utf8SequenceLength(const char* p, const char* end);

// Whether the export writes a REG_SZ of these bytes as "text": reading that
// back must give the same bytes.
bool IsPlainRegString(const std::uint8_t* data, std::size_t size);

}  // namespace ce::detail
