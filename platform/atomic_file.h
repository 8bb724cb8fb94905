// Whole-file replacement that survives a crash at any moment: the new
// content goes to a temp file beside the target, is synced, and is renamed
// over it, so the target is always the old or the new file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ce {

// Replaces `file` with `bytes`. Returns 0, or the errno of the step that
// failed (the target is then untouched and the temp file removed). A new
// file gets the usual 0666 & ~umask mode; a replaced one keeps its mode.
int WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Removes the temp files an interrupted WriteFileAtomically of `file` left
// behind. Returns how many were removed.
int RemoveStaleTempFiles(const std::filesystem::path& file);

// Reads a whole file. Returns 0 or errno.
int ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// strerror text for an errno value.
std::string ErrnoText(int err);

}  // namespace ce
