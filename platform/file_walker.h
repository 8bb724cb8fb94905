// The one walk of the device file system that every recursive search goes
// through (the DLL's list, folder size sums, and the media and program
// searches), so that all of them keep the same rules:
// - Depth first: a folder's listing is handed to the visitor, then its
//   subfolders are walked in listing order.
// - A folder is entered once, told apart by the host's device and inode: a
//   link to a folder already on the walk or already entered is not entered,
//   so host links that fold the tree back into itself end neither in a
//   loop nor in repeated rows.
// - Links to folders are entered last, after every folder reached without
//   a link: a folder is listed under its own path, and a link adds only
//   what no real path reaches. A walk that deletes enters no link at all
//   (FolderLinks::kSkip): it would empty the folder the link names.
// - A listing holds regular files and folders only. A FIFO, device or
//   socket (which a handheld cannot have) is left out, so no walk opens
//   anything that could block.
// - Each folder is listed once, through a descriptor held while its
//   subfolders are walked; subfolders and files are opened relative to it
//   (FileSystem::OpenWalkDirectory), so no path is looked up again.
// - A folder whose path is longer than kMaxWalkPath characters is not
//   entered.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace ce {

inline constexpr std::size_t kMaxWalkPath = 260;

// One folder as the walk lists it.
struct WalkFolder {
  // The folder's device path without a trailing '\', "" for the root, so
  // that an entry's path is always path + L"\\" + name.
  std::wstring path;
  // Its "*.*" listing in listing order: regular files and folders (only
  // the files a walk asked for, when it named some).
  std::vector<WIN32_FIND_DATA> entries;
  // Why the folder could not be listed (entries then empty);
  // ERROR_SUCCESS for a listing, empty or not.
  DWORD error = ERROR_SUCCESS;

  std::wstring PathOf(const WIN32_FIND_DATA& entry) const { return path + L"\\" + entry.cFileName; }

  // The folder as the walk holds it open, during the visit only; nullptr
  // when it could not be opened.
  WalkDirectory* directory = nullptr;
  // The same folder for work that outlives the visit (its files read on
  // other threads): it stays open while a copy is held.
  std::shared_ptr<WalkDirectory> held;
  // A file of `entries`, opened relative to the folder (no path look-up);
  // nullptr and the last error when it does not open.
  std::unique_ptr<FileReader> OpenFile(const WIN32_FIND_DATA& entry) const;
};

// A folder's listing as a walk hands it to its visitor, for walks of their
// own: regular files and folders, of the files those matching any of
// `files`; without a directory, the error it failed to open with (none
// for a folder gone since its parent was listed).
WalkFolder ListWalkFolder(const std::shared_ptr<WalkDirectory>& directory, std::wstring path,
                          DWORD open_error, std::span<const std::wstring_view> files);

// Called once per folder entered; returns whether the walk goes on into
// the folder's subfolders.
using WalkVisitor = std::function<bool(const WalkFolder& folder)>;

enum class FolderLinks {
  kEnterLast,  // entered after the real folders, when their folder was not
  kSkip,       // never entered; a root that is a link is not walked
};

// Walks the folder `root` ("" or "\" for the whole file system) and
// everything below it. Nothing is visited when `root` is not a folder.
void WalkFileSystem(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit,
                    FolderLinks links = FolderLinks::kEnterLast);

// Listings kept across the walks of one collection, by folder path: a tree
// walked once per pattern is still listed once. Only for walks of a file
// system that does not change in between.
class WalkListings {
 public:
  // The entries and error kept for `path`, or nullptr.
  const WalkFolder* Find(const std::wstring& path) const;
  void Keep(const WalkFolder& folder);

 private:
  std::unordered_map<std::wstring, WalkFolder> by_path_;
};

// The same walk, each folder's listing taken from `listings` when it has
// one and kept there otherwise.
void WalkFileSystem(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit,
                    FolderLinks links, WalkListings& listings);

// The same walk with listings that hold, besides the folders, only the
// files whose names match `files` ("*.DLL"): the others are not looked at.
void WalkFileSystem(FileSystem& fs, std::wstring_view root, std::wstring_view files,
                    const WalkVisitor& visit, FolderLinks links = FolderLinks::kEnterLast);

}  // namespace ce
