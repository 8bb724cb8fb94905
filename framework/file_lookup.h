// A file looked up by path on one file system, with what was found there,
// handed on so that a second reader of the same path in the same pass need
// not look it up again.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/filesystem.h"

namespace korvane {

struct FileLookup {
  const ce::FileSystem* fs = nullptr;
  std::wstring path;
  std::optional<ce::WIN32_FIND_DATA> data;  // nullopt: nothing at that path
};

// The lookup of exactly `path` on `fs` among `known`, or null.
inline const FileLookup* FindLookup(std::span<const FileLookup> known, const ce::FileSystem& fs,
                                    const std::wstring& path) {
  for (const FileLookup& lookup : known)
    if (lookup.fs == &fs && lookup.path == path) return &lookup;
  return nullptr;
}

}  // namespace korvane
