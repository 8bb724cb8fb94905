// The device image's own files: registry.reg and device.json are read only
// when they are regular files inside the image folder and not too large,
// and fs/ is opened only when it is a folder inside it. A link may lead
// elsewhere inside the image, never out of it; FIFOs and devices are
// refused without being waited on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ce {

// The largest registry.reg or device.json read (256 MiB: several times the
// largest generated sample image).
inline constexpr std::uint64_t kMaxImageFileBytes = 256ull << 20;

// Reads the file `name` of the folder `dir` whole into `bytes`. On failure
// returns false with *error saying why (without the path): a link out of
// the folder, not a regular file, over max_bytes, or the system's reason.
bool ReadImageFile(const std::filesystem::path& dir, const std::string& name,
                   std::uint64_t max_bytes, std::string& bytes, std::string* error);

// Opens the file for reading after the same checks (up to the read): the
// descriptor, or -1 with *error saying why. For readers that take the file
// in pieces; they report a read error with ReadFailure and a file that grew
// past max_bytes with TooLarge.
int OpenImageFile(const std::filesystem::path& dir, const std::string& name,
                  std::uint64_t max_bytes, std::string* error);
std::string ReadFailure(int err);
std::string TooLarge(std::uint64_t max_bytes);

// Opens the folder `name` of `dir` (O_PATH | O_DIRECTORY) the same way.
// Returns the descriptor, or -1 with *error saying why.
int OpenImageFolder(const std::filesystem::path& dir, const std::string& name, std::string* error);

}  // namespace ce
