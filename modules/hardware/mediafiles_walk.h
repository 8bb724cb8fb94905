// Several walks of the whole device file system made in one pass, for the
// media search that walks once per pattern: each folder is opened and
// listed once for all the walks that enter it, the listing holding its
// folders and the files any of them asks for (no other file is looked up).
//
// Each walk keeps the rules of ce::WalkFileSystem on its own, as if it ran
// alone: depth first in listing order, a folder entered once (by host
// device and inode), links to folders entered after that walk's real
// folders, folders with paths longer than ce::kMaxWalkPath not entered,
// listings of regular files and folders only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_walker.h"
#include "platform/filesystem.h"

namespace korvane {

struct PatternWalk {
  // The files the walk looks at besides the folders ("*.jpg"); its visits
  // may be handed more (the whole listing), never fewer.
  std::wstring files;
  // Whether the walk's visit of the folder at `path` would go on into its
  // subfolders. A folder it does not want is entered (and so not entered
  // again through a link) but neither listed for it nor visited.
  std::function<bool(const std::wstring& path)> wants;
  // Called for each folder entered and wanted; the walk goes on into its
  // subfolders.
  std::function<void(const ce::WalkFolder& folder)> visit;
};

// Runs every walk over the whole file system ("\"), links entered last.
void WalkPatterns(ce::FileSystem& fs, std::vector<PatternWalk>& walks);

}  // namespace korvane
