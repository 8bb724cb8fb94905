// What Find looks for in the software modules: libraries by their full
// path, controls by their class id and programs of Application Files by
// their path, and the rows or nodes those keys name in the pages' records.
#pragma once

#include <string>
#include <vector>

#include "framework/module_find.h"

namespace korvane {

class AppFilesTree;
struct ActiveXList;
struct DllList;

void FindDlls(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
int DllRowOfKey(const DllList& list, const std::wstring& path);

// A control matches by its name or its ProgID.
void FindControls(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
int ControlRowOfKey(const ActiveXList& list, const std::wstring& classId);

// A program's path, or its node's path in the tree when it has no record.
std::wstring AppFileFindKey(const AppFilesTree& tree, int node);
void FindAppFiles(const ModuleRecords& records, const FindQuery& query, std::vector<FindHit>& hits);
int AppFileNodeOfKey(const AppFilesTree& tree, const std::wstring& key);

}  // namespace korvane
