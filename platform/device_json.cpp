#include "platform/device_json.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/device_json_reader.h"
#include "platform/image_file.h"

namespace ce {

using nlohmann::json;

const std::map<std::string, bool>& KnownLibraryFunctions() {
  static const std::map<std::string, bool> functions = {
      {"iPAQGetRomSize", false},          {"iPAQGetRomIsFlash", false},
      {"iPAQGetFlashBlockSize", false},   {"iPAQGetFlashManufacturer", true},
      {"iPAQGetFlashChipType", true},     {"iPAQGetDisplayManufacturer", true},
      {"iPAQGetDisplayType", true},       {"iPAQGetManufacturer", true},
      {"iPAQGetModelID", true},           {"iPAQGetProcessorType", true},
      {"iPAQGetProcessorRevision", true}, {"iPAQGetRomVersion", true},
      {"iPAQGetRomDate", true},           {"iPAQGetProductID", true},
      {"iPAQGetProductRevision", true},   {"iPAQGetSerialNumber", true},
  };
  return functions;
}

const std::vector<std::string>& KnownFaultQueries() {
  static const std::vector<std::string> queries = {
      "GlobalMemoryStatus",
      "GetStoreInformation",
      "GetSystemPowerStatusEx2",
      "GetVersionEx",
      "CreateToolhelp32Snapshot",
      "Module32Next",
      "Process32Next",
      "OpenProcess",
      "TerminateProcess",
      "GetNumberOfInterfaces",
      "GetInterfaceInfo",
      "GetIfEntry",
      "CeFindFirstDatabase",
      "CeFindNextDatabase",
      "CeOidGetInfo",
      "CeEnumDBVolumes",
      "FindFirstFlashCard",
      "FindNextFlashCard",
      "LoadLibrary",
  };
  return queries;
}

std::optional<FILETIME> ParseUtcTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.mmm]Z, nothing more or less.
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto at = [&](std::size_t i, char c) { return i < text.size() && text[i] == c; };
  if (text.size() != 20 && text.size() != 24) return std::nullopt;
  if (!at(4, '-') || !at(7, '-') || !at(10, 'T') || !at(13, ':') || !at(16, ':')) {
    return std::nullopt;
  }
  auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  std::optional<int> millis = 0;
  if (text.size() == 24) {
    if (!at(19, '.')) return std::nullopt;
    millis = digits(20, 3);
  }
  if (!at(text.size() - 1, 'Z')) return std::nullopt;
  if (!year || !month || !day || !hour || !minute || !second || !millis) return std::nullopt;
  SYSTEMTIME st;
  st.wYear = static_cast<std::uint16_t>(*year);
  st.wMonth = static_cast<std::uint16_t>(*month);
  st.wDay = static_cast<std::uint16_t>(*day);
  st.wHour = static_cast<std::uint16_t>(*hour);
  st.wMinute = static_cast<std::uint16_t>(*minute);
  st.wSecond = static_cast<std::uint16_t>(*second);
  st.wMilliseconds = static_cast<std::uint16_t>(*millis);
  return SystemTimeToFileTime(st);
}

using namespace json_read;

namespace {

// Thrown by the parse callback when the input nests deeper than
// kMaxJsonDepth; carries the path of the container that went too deep.
struct TooDeep {
  std::string path;
};

// Builds the document event by event. A key written twice in one object is
// almost always a slip that would silently drop the first value (the last
// is kept), so it is reported with its path as the object is read; nesting
// past kMaxJsonDepth stops the parse. The elements of the top-level
// "processes" list, which is most of a large file, are handed to `process`
// one by one as each is complete and are not kept. Each open level keeps
// only its own key or index, and paths are spelled out only for an error.
class DocumentBuilder {
 public:
  // Called with null when a "processes" list starts, then with each element.
  using ProcessSink = std::function<void(const json* element, std::size_t index)>;

  DocumentBuilder(const std::string& file, std::vector<ParseError>* duplicates, ProcessSink process)
      : file_(file), duplicates_(duplicates), process_(std::move(process)) {}

  json& Root() { return root_; }

  bool null() { return Put(json(nullptr)); }
  bool boolean(bool v) { return Put(json(v)); }
  bool number_integer(json::number_integer_t v) { return Put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
  bool number_float(json::number_float_t v, const std::string&) { return Put(json(v)); }
  bool string(json::string_t& v) { return Put(json(std::move(v))); }
  bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(json::object(), false); }
  bool start_array(std::size_t) { return Open(json::array(), true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(json::string_t& k) {
    Frame& f = stack_.back();
    f.key = k;
    if (f.node->contains(k)) {
      duplicates_->push_back(ParseError{file_, 0, CurrentPath(), "key given twice"});
    }
    f.slot = &(*f.node)[k];  // the last one given wins, in the first one's place
    return true;
  }

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

 private:
  struct Frame {
    json* node = nullptr;
    bool array = false;
    bool streams_processes = false;
    std::size_t index = 0;
    std::string key;
    json* slot = nullptr;
  };

  // Places a value where the innermost open container is reading.
  json* Place(json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.array) {
      f.node->push_back(std::move(value));
      return &f.node->back();
    }
    *f.slot = std::move(value);
    return f.slot;
  }

  bool Put(json value) {
    Place(std::move(value));
    ElementDone();
    return true;
  }

  bool Open(json empty, bool array) {
    if (stack_.size() >= kMaxJsonDepth) throw TooDeep{CurrentPath()};
    const bool processes =
        array && stack_.size() == 1 && !stack_[0].array && stack_[0].key == "processes";
    json* node = Place(std::move(empty));
    stack_.push_back(Frame{node, array, processes, 0, {}, nullptr});
    if (processes) process_(nullptr, 0);
    return true;
  }

  bool Close() {
    stack_.pop_back();
    ElementDone();
    return true;
  }

  // After a value of an array: a streamed process goes to the sink.
  void ElementDone() {
    if (stack_.empty() || !stack_.back().array) return;
    Frame& f = stack_.back();
    if (f.streams_processes) {
      process_(&f.node->back(), f.index);
      f.node->clear();
    }
    ++f.index;
  }

  // The path of the value the innermost open container is reading now.
  std::string CurrentPath() const {
    std::string path;
    for (std::size_t level = 0; level < stack_.size(); ++level) {
      const Frame& f = stack_[level];
      if (f.array) {
        path = Reader::Index(path, f.index);
      } else if (level == 1 && path == "files") {
        path += "[\"" + Excerpt(f.key) + "\"]";
      } else {
        path = Reader::Child(path, f.key);
      }
    }
    return path;
  }

  const std::string& file_;
  std::vector<ParseError>* duplicates_;
  ProcessSink process_;
  json root_;
  std::vector<Frame> stack_;
};

std::string SyntaxMessage(const std::string& what) {
  // nlohmann's text: "[json.exception.parse_error.101] parse error at line
  // L, column C: syntax error while parsing ..."; keep what follows.
  auto pos = what.find(": ");
  std::string tail = pos == std::string::npos ? what : what.substr(pos + 2);
  // "...; last read: '<token>'[; expected ...]" quotes the input, and a
  // token can be a whole unterminated string: only its start is kept.
  static constexpr std::string_view kLastRead = "; last read: '";
  const auto from = tail.find(kLastRead);
  if (from == std::string::npos) return tail;
  const std::size_t start = from + kLastRead.size();
  std::size_t end = tail.rfind("'; expected ");
  if (end == std::string::npos || end < start) end = tail.size() - 1;
  return tail.substr(0, start) + Excerpt(std::string_view(tail).substr(start, end - start)) +
         tail.substr(end);
}

}  // namespace

std::optional<DeviceDescription> ParseDeviceJson(std::string_view text, const std::string& file,
                                                 std::vector<ParseError>* errors) {
  std::vector<ParseError> duplicates;
  // The processes are read as the parse reaches them; their problems are
  // told where the rest of the sections' are.
  std::vector<ParseError> process_errors;
  std::optional<Reader> process_reader;
  std::optional<ProcessListReader> processes;
  DocumentBuilder builder(file, &duplicates, [&](const json* element, std::size_t index) {
    if (element == nullptr) {  // a list starts; a second "processes" key replaces the first
      process_errors.clear();
      processes.reset();
      process_reader.emplace(file, &process_errors);
      processes.emplace(*process_reader);
      return;
    }
    processes->Element(*element, Reader::Index("processes", index));
  });
  json& root = builder.Root();
  try {
    json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                    true, false);
  } catch (const TooDeep& deep) {
    if (errors) {
      errors->push_back(ParseError{
          file, 0, deep.path,
          "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of objects and arrays"});
    }
    return std::nullopt;
  } catch (const json::parse_error& e) {
    std::size_t byte = std::min<std::size_t>(e.byte, text.size());
    int line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < byte; ++i) {
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    std::size_t column = byte > line_start ? byte - line_start : 1;
    if (errors) {
      errors->push_back(ParseError{
          file, line, "", "column " + std::to_string(column) + ": " + SyntaxMessage(e.what())});
    }
    return std::nullopt;
  } catch (const json::exception& e) {
    // A number too large for any JSON number type (1e999) comes without a
    // position; say what it was.
    const std::string what = e.what();
    const auto tag_end = what.find("] ");
    if (errors) {
      // "number overflow parsing '<digits>'": the digits are input.
      std::string message = tag_end == std::string::npos ? what : what.substr(tag_end + 2);
      const auto quote = message.find('\'');
      if (quote != std::string::npos && message.back() == '\'') {
        message = message.substr(0, quote + 1) +
                  Excerpt(std::string_view(message).substr(quote + 1, message.size() - quote - 2)) +
                  "'";
      }
      errors->push_back(ParseError{file, 0, "", message});
    }
    return std::nullopt;
  }

  Reader r(file, errors);
  for (const auto& dup : duplicates) r.Error(dup.where, dup.message);
  DeviceDescription d;
  if (!r.Object(root, "",
                {"format", "system", "memory", "store", "power", "processes", "network",
                 "storage_cards", "databases", "device_library", "shell", "files", "faults"})) {
    return std::nullopt;
  }
  if (root.contains("format")) {
    DWORD format = 1;
    r.Num(root, "", "format", format);
    if (format != 1) r.Error("format", "unsupported format " + std::to_string(format));
  }
  if (root.contains("system")) ReadSystem(r, root["system"], "system", d.system);
  if (root.contains("memory")) d.memory = ReadMemory(r, root["memory"], "memory");
  if (root.contains("store")) d.store = ReadStore(r, root["store"], "store");
  if (root.contains("power")) d.power = ReadPower(r, root["power"], "power");
  if (root.contains("processes")) {
    if (processes && root["processes"].is_array()) {
      for (const auto& e : process_errors) r.Error(e.where, e.message);
      d.processes = processes->Take();
    } else {
      d.processes = ReadProcesses(r, root["processes"], "processes");
    }
  }
  if (root.contains("network")) d.network = ReadNetwork(r, root["network"], "network");
  if (root.contains("storage_cards")) {
    d.storage_cards = ReadCards(r, root["storage_cards"], "storage_cards");
  }
  if (root.contains("databases")) d.databases = ReadDatabases(r, root["databases"], "databases");
  if (root.contains("device_library")) {
    if (root["device_library"].is_null()) {
      r.Error("device_library", "leave the section out when the library is not installed");
    } else {
      d.device_library = ReadLibrary(r, root["device_library"], "device_library");
    }
  }
  if (root.contains("shell")) d.special_folders = ReadShell(r, root["shell"], "shell");
  if (root.contains("files")) d.files = ReadFiles(r, root["files"], "files");
  if (root.contains("faults")) d.faults = ReadFaults(r, root["faults"], "faults");
  if (r.Failed()) return std::nullopt;
  return d;
}

std::optional<DeviceDescription> LoadDeviceJson(const std::filesystem::path& file,
                                                std::vector<ParseError>* errors) {
  std::string bytes;
  std::string why;
  if (!ReadImageFile(file.parent_path(), file.filename().string(), kMaxImageFileBytes, bytes,
                     &why)) {
    if (errors) errors->push_back(ParseError{file.string(), 0, "", why});
    return std::nullopt;
  }
  return ParseDeviceJson(bytes, file.string(), errors);
}

FaultTable::FaultTable(FaultMap faults) : faults_(std::move(faults)) {}

void FaultTable::Replace(FaultMap faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
  calls_.clear();
}

std::optional<DWORD> FaultTable::Check(std::string_view query) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(std::string(query));
  if (it == faults_.end()) return std::nullopt;
  auto& calls = calls_[std::string(query)];
  if (calls < it->second.after) {
    ++calls;
    return std::nullopt;
  }
  return it->second.error;
}

std::optional<DWORD> FaultTable::CheckStep(std::string_view query, std::size_t yielded) const {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(std::string(query));
  if (it == faults_.end() || yielded < it->second.after) return std::nullopt;
  return it->second.error;
}

}  // namespace ce
