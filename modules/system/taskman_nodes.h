// The node objects of the Task Manager's tree: one per process item and one
// per folder under it. Lines (details, modules, the window title) carry no
// node; their kind is their parent's.
#pragma once

#include <string>

#include "platform/kernel.h"

namespace korvane {

enum class TaskNodeKind { Process = 0, Details = 1, Modules = 2, Window = 3 };

class CTaskNode {
 public:
  virtual ~CTaskNode() = default;
  virtual TaskNodeKind kind() const = 0;
};

class CProcessNode : public CTaskNode {
 public:
  CProcessNode(const ce::PROCESSENTRY32& entry, std::wstring location)
      : m_dwProcessId(entry.th32ProcessID),
        m_dwModuleId(entry.th32ModuleID),
        m_dwThreadCount(entry.cntThreads),
        m_dwUsageCount(entry.cntUsage),
        m_dwParentProcessId(entry.th32ParentProcessID),
        m_dwDefaultHeapId(entry.th32DefaultHeapID),
        m_lBasePriority(entry.pcPriClassBase),
        m_strLocation(std::move(location)) {}
  TaskNodeKind kind() const override { return TaskNodeKind::Process; }

  ce::DWORD m_dwProcessId;
  ce::DWORD m_dwModuleId;
  ce::DWORD m_dwThreadCount;
  ce::DWORD m_dwUsageCount;
  ce::DWORD m_dwParentProcessId;
  ce::DWORD m_dwDefaultHeapId;
  ce::LONG m_lBasePriority;
  std::wstring m_strLocation;  // the folder of the executable, without the last backslash
};

class CDetailsNode : public CTaskNode {
 public:
  TaskNodeKind kind() const override { return TaskNodeKind::Details; }
};

class CModulesNode : public CTaskNode {
 public:
  TaskNodeKind kind() const override { return TaskNodeKind::Modules; }
};

class CWindowNode : public CTaskNode {
 public:
  explicit CWindowNode(ce::HWND hWnd) : m_hWnd(hWnd) {}
  TaskNodeKind kind() const override { return TaskNodeKind::Window; }

  ce::HWND m_hWnd;
};

}  // namespace korvane
