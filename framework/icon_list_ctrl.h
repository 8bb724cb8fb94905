// CIconListCtrl: a report list whose rows show icons taken from the program
// files named in registry icon locations ("file,number"). Index 0 of its
// own image list is always the default icon. An icon once read is kept for
// every icon list while its file keeps its size and time of writing.
#pragma once

#include <wx/bitmap.h>

#include <span>
#include <string>

#include "framework/file_lookup.h"
#include "framework/virtual_list_ctrl.h"

namespace ce {
class FileSystem;
}

namespace korvane {

// The device file an icon location's icon is read from: `serverPath`, or
// "\Windows\" + the location's file part when the server path is empty or
// has no folder. Empty when the location has no ",".
std::wstring IconLocationFile(const std::wstring& serverPath, const std::wstring& iconLocation);

class CIconListCtrl : public CVirtualListCtrl {
 public:
  static constexpr int kDefaultIconImage = 13;  // of the shared small images

  CIconListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long style = wxLC_SINGLE_SEL);

  // A new image list holding only the default icon (and the sort arrows).
  void ResetImages();
  // The image index of the small icon named by `iconLocation`, appended to
  // the list; 0 (the default icon) when none can be had, and 0 with
  // nothing added when the location has no ",". A lookup in `known` of
  // the icon's file on this list's file system is taken as it is, in place
  // of looking the file up again.
  int AddIconFromLocation(const std::wstring& serverPath, const std::wstring& iconLocation,
                          std::span<const FileLookup> known = {});

  // Where server files are read; the current device's when not set.
  void SetFileSystem(ce::FileSystem* fs) { m_pFileSystem = fs; }

 private:
  ce::FileSystem* FileSystem() const;

  ce::FileSystem* m_pFileSystem = nullptr;
};

}  // namespace korvane
