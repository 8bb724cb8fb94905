/*
 * Answers lookups in the maker's library from descriptions held in memory, without opening a real
 * DLL. LoadLibrary gives a module that refers to the library's function map, GetProcAddress copies
 * one description out, and Call, Number or Text reads that copy. Failed loads and lookups set the
 * last error; failed calls do not.
 */
#include "platform/device_library.h"

#include <algorithm>

#include "platform/text.h"

namespace ce {

int DeviceLibraryFunction::Call(DWORD* value) const {
  if (!value || desc_.is_text || desc_.fails) return 0;
  *value = desc_.number;
  return 1;
}

int DeviceLibraryFunction::Call(wchar_t* buffer, std::size_t capacity) const {
  if (!buffer || capacity == 0 || !desc_.is_text || desc_.fails) return 0;
  // One character is kept for the terminator: with capacity 4, "iPAQ" becomes "iPA" and the call
  // still succeeds.
  std::size_t n = std::min(desc_.text.size(), capacity - 1);
  std::copy_n(desc_.text.begin(), n, buffer);
  buffer[n] = L'\0';
  return 1;
}

std::optional<DWORD> DeviceLibraryFunction::Number() const {
  DWORD value = 0;
  if (!Call(&value)) return std::nullopt;
  return value;
}

std::optional<std::wstring> DeviceLibraryFunction::Text() const {
  if (!desc_.is_text || desc_.fails) return std::nullopt;
  return desc_.text;
}

std::optional<DeviceLibraryFunction> DeviceLibraryModule::GetProcAddress(
    std::string_view name) const {
  auto it = functions_.find(std::string(name));
  if (it == functions_.end()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return std::nullopt;
  }
  return DeviceLibraryFunction(it->second);
}

DeviceLibrary::DeviceLibrary(std::optional<LibraryFunctionMap> functions, FaultTable& faults)
    : functions_(std::move(functions)), faults_(faults) {}

std::unique_ptr<DeviceLibraryModule> DeviceLibrary::LoadLibrary(std::wstring_view name) {
  if (auto e = faults_.Check("LoadLibrary")) {
    SetLastError(*e);
    return nullptr;
  }
  // The loader looks a bare name up in \Windows; a folder given is taken as is.
  auto slash = name.find_last_of(L'\\');
  // In "\iPAQUtil.dll" the slash is at index 0, so the folder is empty and passes like a bare
  // name.
  std::wstring_view folder = slash == std::wstring_view::npos ? L"" : name.substr(0, slash);
  std::wstring_view file = slash == std::wstring_view::npos ? name : name.substr(slash + 1);
  bool folder_ok = folder.empty() || EqualsNoCase(folder, L"\\Windows");
  if (!functions_ || !folder_ok || !EqualsNoCase(file, kName)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The module keeps a reference to this map, so it must not outlive this DeviceLibrary.
  return std::make_unique<DeviceLibraryModule>(*functions_);
}

}  // namespace ce
