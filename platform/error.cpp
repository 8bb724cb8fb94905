/*
 * Keeps one last error code per thread and turns codes into message texts. A function that fails
 * stores its code with SetLastError, and its caller reads it back on the same thread with
 * GetLastError. SystemMessageText works only from the code it is given: it neither reads nor
 * changes the stored one.
 */
#include "platform/error.h"

#include <map>

namespace ce {
namespace {
// Every thread starts with ERROR_SUCCESS and sees only its own codes. Work done on another thread
// must therefore read the code there and pass it back with its result.
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }
// Overwrites the previous code. Nothing here clears it on success, so it means something only
// right after a call that reported failure.
void SetLastError(DWORD code) { t_last_error = code; }

std::wstring SystemMessageText(DWORD code) {
  // Built once, on the first call, and only read afterwards, so threads can share it without a
  // lock.
  static const std::map<DWORD, const wchar_t*> kTexts = {
      {ERROR_SUCCESS, L"The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, L"Incorrect function."},
      {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
      {ERROR_ACCESS_DENIED, L"Access is denied."},
      {ERROR_INVALID_HANDLE, L"The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY, L"Not enough storage is available to process this command."},
      {ERROR_INVALID_DATA, L"The data is invalid."},
      {ERROR_OUTOFMEMORY, L"Not enough storage is available to complete this operation."},
      {ERROR_NO_MORE_FILES, L"There are no more files."},
      {ERROR_WRITE_PROTECT, L"The media is write protected."},
      {ERROR_NOT_READY, L"The device is not ready."},
      {ERROR_SHARING_VIOLATION,
       L"The process cannot access the file because it is being used by another process."},
      {ERROR_HANDLE_EOF, L"Reached the end of the file."},
      {ERROR_NOT_SUPPORTED, L"The request is not supported."},
      {ERROR_FILE_EXISTS, L"The file exists."},
      {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
      {ERROR_DISK_FULL, L"There is not enough space on the disk."},
      {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, L"The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_MOD_NOT_FOUND, L"The specified module could not be found."},
      {ERROR_PROC_NOT_FOUND, L"The specified procedure could not be found."},
      {ERROR_DIR_NOT_EMPTY, L"The directory is not empty."},
      {ERROR_BAD_PATHNAME, L"The specified path is invalid."},
      {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
      {ERROR_BAD_EXE_FORMAT, L"%1 is not a valid Win32 application."},
      {ERROR_MORE_DATA, L"More data is available."},
      {ERROR_NO_MORE_ITEMS, L"No more data is available."},
      {ERROR_DIRECTORY, L"The directory name is invalid."},
      {ERROR_BADDB, L"The configuration registry database is corrupt."},
      {ERROR_BADKEY, L"The configuration registry key is invalid."},
      {ERROR_KEY_DELETED,
       L"Illegal operation attempted on a registry key that has been marked for deletion."},
      {ERROR_NOT_FOUND, L"Element not found."},
      {ERROR_NO_ASSOCIATION,
       L"No application is associated with the specified file for this operation."},
      {ERROR_RESOURCE_DATA_NOT_FOUND,
       L"The specified image file did not contain a resource section."},
      {ERROR_RESOURCE_TYPE_NOT_FOUND,
       L"The specified resource type cannot be found in the image file."},
      {ERROR_CANCELLED, L"The operation was canceled by the user."},
      {ERROR_ACTIONS_OFF,
       L"The host device is read-only: start the program with --allow-actions to allow this."},
  };
  const auto it = kTexts.find(code);
  // Code 4 has no entry and gives an empty string without a line end, while ERROR_SUCCESS does
  // have a text.
  if (it == kTexts.end()) return {};
  // The line end is added here, so table texts must not carry one: code 5 gives "Access is
  // denied." plus "\r\n". A "%1" in a text is returned unfilled.
  return std::wstring(it->second) + L"\r\n";
}

}  // namespace ce
