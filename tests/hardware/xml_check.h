// A small well-formedness check of report XML: one root, balanced elements,
// quoted attributes each named once per element, and no '<' or bare '&' in
// text or attribute values. Returns what is wrong, empty when nothing is.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace korvane::test {

// Everything but white space, markup delimiters, quotes and '&' passes, so a name scan ends
// exactly at the character the caller has to check next.
inline bool IsNameChar(wchar_t c) {
  return c != L' ' && c != L'\t' && c != L'\r' && c != L'\n' && c != L'<' && c != L'>' &&
         c != L'/' && c != L'=' && c != L'"' && c != L'\'' && c != L'&';
}

// Text up to `end` holds no '<' and only entity references after '&'.
inline std::string CheckText(const std::wstring& xml, std::size_t from, std::size_t end) {
  // For "a&amp;b" the '&' at 1 finds its ';' at 5 and "amp" passes; "&;" and a ';' beyond `end`
  // are refused. The entity's name is not looked up, so "&foo;" passes too.
  for (std::size_t i = from; i < end; ++i) {
    if (xml[i] == L'<') return "raw '<' at " + std::to_string(i);
    if (xml[i] != L'&') continue;
    const std::size_t semi = xml.find(L';', i);
    if (semi == std::wstring::npos || semi > end || semi == i + 1)
      return "bare '&' at " + std::to_string(i);
    for (std::size_t k = i + 1; k < semi; ++k)
      if (!IsNameChar(xml[k]) && xml[k] != L'#') return "bad entity at " + std::to_string(i);
  }
  return {};
}

inline std::string XmlProblem(const std::wstring& xml) {
  std::size_t i = 0;
  // The declaration is skipped only at index 0. Later "<?", "<!--" or doctype markup gets no
  // special handling and is read as an ordinary tag.
  if (xml.starts_with(L"<?xml")) {
    i = xml.find(L"?>");
    if (i == std::wstring::npos) return "unclosed declaration";
    i += 2;
  }
  std::vector<std::wstring> open;
  int roots = 0;
  while (i < xml.size()) {
    const std::size_t lt = xml.find(L'<', i);
    const std::size_t textEnd = lt == std::wstring::npos ? xml.size() : lt;
    if (std::string problem = CheckText(xml, i, textEnd); !problem.empty()) return problem;
    // When only white space is left the search gives npos, which is never below textEnd, so blanks
    // around the root are allowed.
    if (open.empty() && xml.find_first_not_of(L" \r\n\t", i) < textEnd)
      return "text outside the root at " + std::to_string(i);
    if (lt == std::wstring::npos) break;
    i = lt + 1;
    const bool closing = i < xml.size() && xml[i] == L'/';
    if (closing) ++i;
    std::size_t nameEnd = i;
    while (nameEnd < xml.size() && IsNameChar(xml[nameEnd])) ++nameEnd;
    if (nameEnd == i) return "element without a name at " + std::to_string(i);
    const std::wstring name = xml.substr(i, nameEnd - i);
    i = nameEnd;
    if (closing) {
      // `open` holds the names still waiting for an end tag, innermost last: in "<a><b></a>" the
      // back is "b", so "</a>" fails.
      if (open.empty() || open.back() != name) return "unbalanced </...> at " + std::to_string(i);
      open.pop_back();
      if (i >= xml.size() || xml[i] != L'>') return "unclosed end tag at " + std::to_string(i);
      ++i;
      continue;
    }
    // Only an element met with nothing open counts as a root, so "<a/><b/>" fails at "b". The
    // count is taken before the tag's end is known, which covers a self-closing root.
    if (open.empty() && ++roots > 1) return "second root at " + std::to_string(i);
    std::set<std::wstring> attributes;
    for (;;) {
      while (i < xml.size() && (xml[i] == L' ' || xml[i] == L'\r' || xml[i] == L'\n')) ++i;
      if (i >= xml.size()) return "unclosed tag";
      // A self-closing element never enters `open`, as no end tag will come to remove it.
      if (xml.compare(i, 2, L"/>") == 0) {
        i += 2;
        break;
      }
      if (xml[i] == L'>') {
        open.push_back(name);
        ++i;
        break;
      }
      std::size_t attrEnd = i;
      while (attrEnd < xml.size() && IsNameChar(xml[attrEnd])) ++attrEnd;
      if (attrEnd == i) return "bad attribute at " + std::to_string(i);
      if (!attributes.insert(xml.substr(i, attrEnd - i)).second)
        return "repeated attribute at " + std::to_string(i);
      // The '=' and the double quote must follow the name directly; single quotes and blanks
      // around '=' are refused.
      if (xml.compare(attrEnd, 2, L"=\"") != 0) return "unquoted attribute at " + std::to_string(i);
      const std::size_t valueEnd = xml.find(L'"', attrEnd + 2);
      if (valueEnd == std::wstring::npos) return "unclosed attribute value";
      if (std::string problem = CheckText(xml, attrEnd + 2, valueEnd); !problem.empty())
        return problem;
      i = valueEnd + 1;
    }
  }
  if (!open.empty()) return "unclosed element";
  // Empty or blank input gets here with no root counted and is reported.
  return roots == 1 ? std::string() : "no root";
}

}  // namespace korvane::test
