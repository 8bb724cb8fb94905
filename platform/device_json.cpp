/*
 * Turns device.json text into a DeviceDescription, or into a list of problems, and counts the
 * injected faults that the text asks for. Loading reads the bytes, a scan checks syntax, and one
 * reader per section then fills its part of the description. Process elements are consumed during
 * the scan, so their errors wait in a separate list until the section pass reaches them. Section
 * problems are gathered in one run and any of them voids the result, while a failed scan ends the
 * parse at once. FaultTable stands apart and guards its map and counters with a mutex.
 */
#include "platform/device_json.h"

#include <algorithm>
#include <set>
#include <span>

#include "platform/device_json_reader.h"
#include "platform/image_file.h"
#include "platform/json_scan.h"

namespace ce {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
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

// The length and separators are checked before any digit is used. Field ranges are not checked
// here: a month of 13 has the right shape and is passed on to SystemTimeToFileTime.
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
  // Starts as 0 rather than nullopt, so that the 20-character form without milliseconds passes the
  // check that every field was read.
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

// The path of a value for an error: keys of the "files" table are device
// paths and are spelled files["\\x"], every other key after a dot.
std::string SpellPath(std::span<const JsonPathStep> steps) {
  // Starts empty, and a key added to an empty path gets no leading dot. Only second-level keys
  // under "files" are quoted; a "files" key deeper down is spelled with a dot like the rest.
  std::string path;
  for (std::size_t level = 0; level < steps.size(); ++level) {
    const JsonPathStep& step = steps[level];
    if (step.in_array) {
      path = Reader::Index(path, step.index);
    } else if (level == 1 && path == "files") {
      path += "[\"" + Excerpt(step.key) + "\"]";
    } else {
      path = Reader::Child(path, step.key);
    }
  }
  return path;
}

// A syntax error as "column C: MESSAGE" on its line; the quoted input in the
// message is cut to an excerpt.
ParseError SyntaxError(std::string_view text, const std::string& file, const JsonScanResult& scan) {
  const std::size_t byte = std::min(scan.byte, text.size());
  int line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < byte; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = byte > line_start ? byte - line_start : 1;
  // "...; last read: '<token>'[; expected ...]" quotes the input, and a
  // token can be a whole unterminated string: only its start is kept.
  const std::string& tail = scan.message;
  std::string message = tail;
  static constexpr std::string_view kLastRead = "; last read: '";
  if (const auto from = tail.find(kLastRead); from != std::string::npos) {
    const std::size_t start = from + kLastRead.size();
    // Searched from the back, because the quoted token is input and may itself contain this text.
    // Without an "expected" part the token ends at the closing quote, the last character.
    std::size_t end = tail.rfind("'; expected ");
    if (end == std::string::npos || end < start) end = tail.size() - 1;
    message = tail.substr(0, start) + Excerpt(std::string_view(tail).substr(start, end - start)) +
              tail.substr(end);
  }
  return ParseError{file, line, "", "column " + std::to_string(column) + ": " + message};
}

// "number overflow parsing '<digits>'": the digits are input.
std::string OverflowMessage(const std::string& message) {
  const auto quote = message.find('\'');
  if (quote == std::string::npos || message.back() != '\'') return message;
  // Keeps both quotes and shortens what lies between. For '1e999' the opening quote is at 24 and
  // the size is 31, so 31 - 24 - 2 = 5 characters are taken.
  return message.substr(0, quote + 1) +
         Excerpt(std::string_view(message).substr(quote + 1, message.size() - quote - 2)) + "'";
}

// Reports why the text is no JSON document; false when it is one.
bool ScanFailed(std::string_view text, const std::string& file, const JsonScanResult& scan,
                std::vector<ParseError>* errors) {
  using Failure = JsonScanResult::Failure;
  if (scan.failure == Failure::kNone) return false;
  // A null list only silences the report; the scan still counts as failed.
  if (!errors) return true;
  if (scan.failure == Failure::kTooDeep) {
    errors->push_back(ParseError{
        file, 0, scan.path,
        "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of objects and arrays"});
  } else if (scan.failure == Failure::kNumberOverflow) {
    errors->push_back(ParseError{file, 0, "", OverflowMessage(scan.message)});
  } else {
    errors->push_back(SyntaxError(text, file, scan));
  }
  return true;
}

}  // namespace

// A key written twice in one object is almost always a slip that would
// silently drop the first value (the last is kept), so it is reported with
// its path. The elements of the top-level "processes" list, which is most of
// a large file, are read one by one as each is complete and are not kept.
std::optional<DeviceDescription> ParseDeviceJson(std::string_view text, const std::string& file,
                                                 std::vector<ParseError>* errors) {
  // The processes are read as the parse reaches them; their problems are
  // told where the rest of the sections' are.
  std::vector<ParseError> process_errors;
  // Declared before the list reader, which holds a reference to it, so that it is destroyed after
  // it. The list reader stays empty unless the scan streamed a list, which the "processes" section
  // tests below.
  std::optional<Reader> process_reader;
  std::optional<ProcessListReader> processes;
  JsonScanHooks hooks;
  hooks.format_path = SpellPath;
  hooks.streamed_key = "processes";
  hooks.list_started = [&] {  // a second "processes" key replaces the first
    process_errors.clear();
    // Must come before the emplace below, which destroys the Reader that the old list reader
    // refers to.
    processes.reset();
    process_reader.emplace(file, &process_errors);
    processes.emplace(*process_reader);
  };
  static const std::string kProcesses = "processes";
  hooks.element = [&](const JsonValue& element, std::size_t index) {
    // Relies on list_started having run first. The path points into temporaries that live only
    // until this call returns, so Element must not keep it.
    processes->Element(element, ValuePath(kProcesses, index));
  };
  JsonReader json(kMaxJsonDepth);
  const JsonScanResult scan = json.Read(text, hooks);
  // After a failed scan only the scan's own error is told; process problems found so far are
  // dropped.
  if (ScanFailed(text, file, scan, errors)) return std::nullopt;
  const JsonValue& root = *scan.root;

  Reader r(file, errors);
  // Duplicates count as errors, so the parse ends in nullopt even when all else is good.
  for (const auto& dup : scan.duplicates) r.Error(dup.path, "key given twice");
  DeviceDescription d;
  // Only a root that is not an object stops here. Unknown keys are reported and reading goes on,
  // so that one run shows the other problems too.
  if (!r.Object(root, "",
                {"format", "system", "memory", "store", "power", "processes", "network",
                 "storage_cards", "databases", "device_library", "shell", "files", "faults"})) {
    return std::nullopt;
  }
  if (root.Contains("format")) {
    // A missing format is taken as 1. A malformed one also leaves 1 in place, so it is not
    // reported a second time as unsupported.
    DWORD format = 1;
    r.Num(root, "", "format", format);
    if (format != 1) r.Error("format", "unsupported format " + std::to_string(format));
  }
  if (root.Contains("system")) ReadSystem(r, root["system"], "system", d.system);
  if (root.Contains("memory")) d.memory = ReadMemory(r, root["memory"], "memory");
  if (root.Contains("store")) d.store = ReadStore(r, root["store"], "store");
  if (root.Contains("power")) d.power = ReadPower(r, root["power"], "power");
  if (root.Contains("processes")) {
    // The last of two "processes" keys is the one kept: if a list is followed by the number 5, a
    // list was streamed but the value is no array, and ReadProcesses reports it.
    if (processes && root["processes"].IsArray()) {
      // Reported again through the main reader, which marks it as failed and keeps these errors in
      // section order.
      for (const auto& e : process_errors) r.Error(e.where, e.message);
      d.processes = processes->Take();
    } else {
      d.processes = ReadProcesses(r, root["processes"], "processes");
    }
  }
  if (root.Contains("network")) d.network = ReadNetwork(r, root["network"], "network");
  if (root.Contains("storage_cards")) {
    d.storage_cards = ReadCards(r, root["storage_cards"], "storage_cards");
  }
  if (root.Contains("databases")) d.databases = ReadDatabases(r, root["databases"], "databases");
  if (root.Contains("device_library")) {
    if (root["device_library"].IsNull()) {
      r.Error("device_library", "leave the section out when the library is not installed");
    } else {
      d.device_library = ReadLibrary(r, root["device_library"], "device_library");
    }
  }
  if (root.Contains("shell")) d.special_folders = ReadShell(r, root["shell"], "shell");
  if (root.Contains("files")) d.files = ReadFiles(r, root["files"], "files");
  if (root.Contains("faults")) d.faults = ReadFaults(r, root["faults"], "faults");
  if (r.Failed()) return std::nullopt;
  return d;
}

std::optional<DeviceDescription> LoadDeviceJson(const std::filesystem::path& file,
                                                std::vector<ParseError>* errors) {
  std::string bytes;
  std::string why;
  // The path is split so that ReadImageFile gets the folder the file must stay inside.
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
  // Counts start over with the new faults, so each "after" is measured from the replacement.
  calls_.clear();
}

std::optional<DWORD> FaultTable::Check(std::string_view query) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(std::string(query));
  if (it == faults_.end()) return std::nullopt;
  auto& calls = calls_[std::string(query)];
  // With after = 2, the first two calls pass and the third and later ones fail; with 0 the first
  // call fails. The count stops at "after", so it cannot overflow.
  if (calls < it->second.after) {
    ++calls;
    return std::nullopt;
  }
  return it->second.error;
}

std::optional<DWORD> FaultTable::CheckStep(std::string_view query, std::size_t yielded) const {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(std::string(query));
  // The caller's own item count decides, so separate enumerations do not affect each other: with
  // after = 2, steps at 0 and 1 pass and the step at 2 fails.
  if (it == faults_.end() || yielded < it->second.after) return std::nullopt;
  return it->second.error;
}

}  // namespace ce
