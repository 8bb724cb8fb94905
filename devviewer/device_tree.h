// The viewer's tree as plain data: what the tree control shows, in the
// order it shows it. The window fills its control from this model and
// --print writes it, so both always agree.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quorra {

struct DeviceTreeNode {
  std::wstring text;
  int image = 0;
  int selectedImage = 0;
  int data = 0;
  bool childrenFlag = false;  // marked as having children when inserted
  bool expanded = false;
  DeviceTreeNode* parent = nullptr;
  std::vector<std::unique_ptr<DeviceTreeNode>> children;

  // What the control reports as the item's child flag.
  bool HasChildren() const { return childrenFlag || !children.empty(); }
};

class CDeviceTree {
 public:
  void DeleteAllItems();
  // A new top-level item after the existing ones.
  DeviceTreeNode* InsertRoot(std::wstring text, int image, int data);
  // Sorted placement among the parent's children: before the first sibling
  // whose text is greater ignoring case, so equal texts keep their order.
  DeviceTreeNode* InsertSorted(DeviceTreeNode* parent, std::wstring text, int image, int data,
                               bool childrenFlag = false);

  const std::vector<std::unique_ptr<DeviceTreeNode>>& Roots() const { return m_roots; }
  DeviceTreeNode* Root() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
  const DeviceTreeNode* Selected() const { return m_pSelected; }
  void Select(const DeviceTreeNode* node) { m_pSelected = node; }

  // "TEXT [image N, data D]" per item, two spaces of indent per level,
  // children in display order.
  std::string Print() const;

 private:
  std::vector<std::unique_ptr<DeviceTreeNode>> m_roots;
  const DeviceTreeNode* m_pSelected = nullptr;
};

// One printed line, shared with the window's own check of its control.
std::string PrintLine(const std::wstring& text, int image, int data, int depth);

}  // namespace quorra
