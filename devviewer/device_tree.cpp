/*
 * Builds and prints the tree model. Nodes are owned through unique_ptr by their parent's vector or
 * the root vector, so the raw pointers the inserts return stay valid while siblings shift, until
 * DeleteAllItems. Placing a child relies on its siblings already being in case-insensitive order,
 * and printing follows the stored order.
 */
#include "devviewer/device_tree.h"

#include <algorithm>

#include "platform/text.h"

namespace quorra {

namespace {

std::unique_ptr<DeviceTreeNode> MakeNode(std::wstring text, int image, int data, bool flag,
                                         DeviceTreeNode* parent) {
  auto node = std::make_unique<DeviceTreeNode>();
  node->text = std::move(text);
  node->image = image;
  node->selectedImage = image;
  node->data = data;
  node->childrenFlag = flag;
  node->parent = parent;
  return node;
}

void PrintNode(const DeviceTreeNode& node, int depth, std::string& out) {
  out += PrintLine(node.text, node.image, node.data, depth);
  for (const auto& child : node.children) PrintNode(*child, depth + 1, out);
}

}  // namespace

void CDeviceTree::DeleteAllItems() {
  // Dropped along with the nodes, since it may point at one of them.
  m_pSelected = nullptr;
  m_roots.clear();
}

DeviceTreeNode* CDeviceTree::InsertRoot(std::wstring text, int image, int data) {
  m_roots.push_back(MakeNode(std::move(text), image, data, false, nullptr));
  return m_roots.back().get();
}

DeviceTreeNode* CDeviceTree::InsertSorted(DeviceTreeNode* parent, std::wstring text, int image,
                                          int data, bool childrenFlag) {
  auto& siblings = parent ? parent->children : m_roots;
  auto pos = siblings.end();
  if (parent == nullptr) {
    // Top-level items may have been appended out of order by InsertRoot.
    pos = std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) {
      return ce::CompareNoCase(sibling->text, text) > 0;
    });
  } else if (!siblings.empty() && ce::CompareNoCase(siblings.back()->text, text) > 0) {
    // Children only ever come in sorted, so their place is found by halving;
    // one sorting after all of them (the usual case) is appended at once.
    pos = std::upper_bound(siblings.begin(), siblings.end(), text,
                           [](const std::wstring& key, const auto& sibling) {
                             // Finds the first strictly greater sibling, so an equal text goes
                             // after its twin: "disk" into Audio, Disk, Modem lands at index 2.
                             return ce::CompareNoCase(key, sibling->text) < 0;
                           });
  }
  // The text is moved only now, after the comparisons that read it.
  auto inserted =
      siblings.insert(pos, MakeNode(std::move(text), image, data, childrenFlag, parent));
  return inserted->get();
}

std::string CDeviceTree::Print() const {
  std::string out;
  for (const auto& root : m_roots) PrintNode(*root, 0, out);
  return out;
}

std::string PrintLine(const std::wstring& text, int image, int data, int depth) {
  // Depth 2 gives four spaces. Depth must not be negative, as the cast would make it a huge count.
  return std::string(static_cast<std::size_t>(depth) * 2, ' ') + ce::WideToUtf8(text) + " [image " +
         std::to_string(image) + ", data " + std::to_string(data) + "]\n";
}

}  // namespace quorra
