// Small fixtures the report tests share: a list in memory, a message sink
// that records and answers, a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/message_box.h"
#include "common/report_table.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace korvane::test {

class TableFixture : public ReportTable {
 public:
  TableFixture(std::vector<std::wstring> titles, std::vector<std::vector<std::wstring>> rows)
      : m_titles(std::move(titles)), m_rows(std::move(rows)) {}
  std::size_t ColumnCount() const override { return m_titles.size(); }
  std::wstring ColumnTitle(std::size_t c) const override { return m_titles[c]; }
  std::size_t RowCount() const override { return m_rows.size(); }
  std::wstring CellText(std::size_t r, std::size_t c) const override { return m_rows[r][c]; }

 private:
  std::vector<std::wstring> m_titles;
  std::vector<std::vector<std::wstring>> m_rows;
};

// Records every box and answers with `answer`; installed while alive.
class RecordingSink : public MessageBoxSink {
 public:
  explicit RecordingSink(int answer = IDOK) : m_answer(answer) { SetMessageBoxSink(this); }
  ~RecordingSink() override { SetMessageBoxSink(nullptr); }
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back({caption, text, type});
    return m_answer;
  }
  struct Box {
    std::wstring caption, text;
    unsigned type;
  };
  std::vector<Box> shown;

 private:
  int m_answer;
};

using TempFolder = kvtest::TempDir;

}  // namespace korvane::test
