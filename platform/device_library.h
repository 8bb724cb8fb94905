// The device maker's optional library ("iPAQUtil.dll"): installed or not
// per image, each function exported or not, each filling one fact.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device_json.h"
#include "platform/error.h"

namespace ce {

inline constexpr std::size_t kDeviceLibraryTextChars = 200;  // buffers the callers pass

// One exported function. Each takes one pointer and returns nonzero on success.
class DeviceLibraryFunction {
 public:
  explicit DeviceLibraryFunction(const LibraryFunctionDesc& desc) : desc_(desc) {}
  bool FillsText() const { return desc_.is_text; }
  // Number functions: fills *value. Fails (0) for a text function too.
  int Call(DWORD* value) const;
  // Text functions: writes a zero-terminated text into `buffer` of
  // `capacity` characters (the text is cut to fit).
  int Call(wchar_t* buffer, std::size_t capacity) const;
  // Typed forms: nullopt when the call fails.
  std::optional<DWORD> Number() const;
  std::optional<std::wstring> Text() const;

 private:
  LibraryFunctionDesc desc_;
};

// A loaded library (LoadLibrary); released when destroyed (FreeLibrary).
class DeviceLibraryModule {
 public:
  explicit DeviceLibraryModule(const LibraryFunctionMap& functions) : functions_(functions) {}
  // GetProcAddress by name: nullopt with ERROR_PROC_NOT_FOUND when not exported.
  std::optional<DeviceLibraryFunction> GetProcAddress(std::string_view name) const;

 private:
  const LibraryFunctionMap& functions_;
};

class DeviceLibrary {
 public:
  static constexpr std::wstring_view kName = L"iPAQUtil.dll";

  DeviceLibrary(std::optional<LibraryFunctionMap> functions, FaultTable& faults);
  bool IsInstalled() const { return functions_.has_value(); }
  // LoadLibrary: the maker's library by name (any case, with or without a
  // folder); nullptr with ERROR_MOD_NOT_FOUND when it is not installed or
  // another name is asked for.
  std::unique_ptr<DeviceLibraryModule> LoadLibrary(std::wstring_view name);

 private:
  std::optional<LibraryFunctionMap> functions_;
  FaultTable& faults_;
};

}  // namespace ce
