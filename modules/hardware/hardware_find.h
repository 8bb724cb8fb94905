// What Find looks for in the hardware modules: media files by their full
// path, installed programs by their name and devices by their driver key,
// and the rows or nodes those keys name in the pages' records.
#pragma once

#include <string>
#include <vector>

#include "framework/module_find.h"

namespace korvane {

struct DeviceNode;
struct DeviceTree;
struct InstalledSoftwareList;
struct MediaFileList;

void FindMediaFiles(const ModuleRecords& records, const FindQuery& query,
                    std::vector<FindHit>& hits);
int MediaRowOfKey(const MediaFileList& list, const std::wstring& path);

void FindPrograms(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
int ProgramRowOfKey(const InstalledSoftwareList& list, const std::wstring& name);

// A device's driver key; an external modem, which has none, is named by
// the texts of the tree from the class down, each after a "\".
void FindDevices(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
const DeviceNode* DeviceNodeOfKey(const DeviceTree& tree, const std::wstring& key);

}  // namespace korvane
