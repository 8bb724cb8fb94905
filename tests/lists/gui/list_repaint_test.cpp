// What the lists' paint keeps from one paint to the next: texts' layouts
// drawn again give the drawing context's own pixels, and a list reloaded or
// sized with nothing changed in sight is not painted again.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/text_layouts_wx.h"
#include "framework/virtual_list_ctrl.h"
#include "lists_fixture.h"
#include "pixels.h"
#include "platform/display_scale.h"
#include "wait_until.h"

namespace korvane {
namespace {

const wxSize kCanvas(220, 28);

wxBitmap Drawn(const wxFont& font, const wxColour& colour,
               const std::function<void(wxDC&)>& paint) {
  wxBitmap bmp(kCanvas.x, kCanvas.y, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(font);
  dc.SetTextForeground(colour);
  paint(dc);
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

// In the list's fonts and faces, and at a display scale, whose text
// resolution the context scales fonts by.
TEST_F(ListsGui, KeptTextLayoutsDrawThePixelsOfTheDrawingContext) {
  const std::vector<std::wstring> texts = {L"lib12.dll", L"Gr\u00f6\u00dfe 1,5 KB",
                                           L"\\Windows\\System", L"..."};
  const wxFont plain = frame->GetFont();
  const wxFont bold = plain.Bold().Italic().Scaled(1.5f);
  TextLayouts layouts;
  for (const auto& [font, colour, scale] :
       {std::tuple{plain, *wxBLACK, 1.0}, std::tuple{bold, *wxRED, 1.0},
        std::tuple{plain, *wxBLACK, 1.5}}) {
    SCOPED_TRACE(scale);
    ce::ApplyToolkitTextScale(scale);
    layouts.Clear();
    for (const std::wstring& text : texts) {
      SCOPED_TRACE(wxString(text).utf8_string());
      const wxBitmap context =
          Drawn(font, colour, [&](wxDC& dc) { DrawPlainText(dc, text, 3, 4); });
      const wxBitmap made = Drawn(font, colour, [&](wxDC& dc) { layouts.Draw(dc, text, 3, 4); });
      const wxBitmap kept = Drawn(font, colour, [&](wxDC& dc) { layouts.Draw(dc, text, 3, 4); });
      EXPECT_TRUE(test::SamePixels(context, made));
      EXPECT_TRUE(test::SamePixels(context, kept));
      EXPECT_GT(test::InkedPixels(kept.ConvertToImage(), wxRect(kCanvas), *wxWHITE), 10);
    }
    // Drawn from kept layouts, not through the context.
    EXPECT_EQ(layouts.Size(), texts.size());
  }
  ce::ApplyToolkitTextScale(1.0);
}

// A cell's clip keeps the drawing where the context's clipping region
// keeps it, a negative width reaching back from x, nested clips meeting.
TEST_F(ListsGui, CellClipsClipAsTheDrawingContextClips) {
  const wxFont font = frame->GetFont().Scaled(1.5f);
  const wxString text = L"Windows\\System\\library.dll";
  const std::vector<std::vector<wxRect>> clips = {{wxRect(10, 2, 50, 20)},
                                                  {wxRect(60, 2, -30, 20)},
                                                  {wxRect(4, 0, 90, 28), wxRect(30, 8, 200, 9)}};
  for (std::size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<wxRect>& rects = clips[i];
    const wxBitmap context = Drawn(font, *wxBLACK, [&](wxDC& dc) {
      std::vector<std::unique_ptr<wxDCClipper>> clippers;
      clippers.reserve(rects.size());
      for (const wxRect& r : rects)
        clippers.push_back(std::make_unique<wxDCClipper>(dc, r.x, r.y, r.width, r.height));
      DrawPlainText(dc, text, 2, 4);
    });
    const wxBitmap own = Drawn(font, *wxBLACK, [&](wxDC& dc) {
      std::vector<std::unique_ptr<CellClip>> cells;
      cells.reserve(rects.size());
      for (const wxRect& r : rects)
        cells.push_back(std::make_unique<CellClip>(dc, r.x, r.y, r.width, r.height));
      DrawPlainText(dc, text, 2, 4);
    });
    EXPECT_TRUE(test::SamePixels(context, own));
    EXPECT_GT(test::InkedPixels(own.ConvertToImage(), wxRect(kCanvas), *wxWHITE), 10);
  }
}

// Counts the cell texts a list asks for: a paint of its rows asks for
// those in sight.
class CountingModel : public RowModel {
 public:
  std::wstring CellText(std::size_t row, std::size_t column) const override {
    ++asked;
    return RowModel::CellText(row, column);
  }
  mutable int asked = 0;
};

// Lets every queued paint happen.
void Settle(wxWindow& window) {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxTheApp->Yield(true);
    window.Update();
  }
}

TEST_F(ListsGui, RowsArePaintedAgainOnlyWhenWhatIsInSightChanged) {
  CountingModel model;
  model.SetFields({L"Name", L"Size"}, {120, 60});
  model.SetColumnMap({0, 1});
  for (int i = 0; i < 40; ++i) model.AddRow({L"lib" + std::to_wstring(i) + L".dll", L"1 KB"});
  auto* list = new CVirtualListCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  list->SetModel(&model);
  list->BuildColumns();
  list->AutoSizeColumns();
  ASSERT_TRUE(kvtest::WaitUntil([&] {
    Settle(*list);
    return model.asked > 0;
  }));
  // Sized again once the list has its size, the last column filling it.
  list->AutoSizeColumns();
  Settle(*list);

  const std::vector<std::pair<const char*, std::function<void()>>> unchanged = {
      {"the same rows reloaded", [&] { list->Reload(); }},
      {"columns sized again", [&] { list->AutoSizeColumns(); }},
      {"a refill without a paint in between",
       [&] {
         list->BeginRefill();
         list->Reload();
         list->EndRefill();
       }},
      {"a row out of sight changed",
       [&] {
         model.SetFieldText(39, 0, L"other.dll");
         list->Reload();
       }},
  };
  for (const auto& [name, change] : unchanged) {
    SCOPED_TRACE(name);
    change();
    model.asked = 0;
    Settle(*list);
    EXPECT_EQ(model.asked, 0);
  }

  model.SetFieldText(1, 1, L"2 KB");
  list->Reload();
  model.asked = 0;
  EXPECT_TRUE(kvtest::WaitUntil([&] {
    Settle(*list);
    return model.asked > 0;
  }));
  EXPECT_EQ(list->OnGetItemText(1, 1), "2 KB");

  // A paint that comes during a refill draws nothing; the refill's end
  // paints the rows again.
  list->BeginRefill();
  list->Refresh();
  model.asked = 0;
  Settle(*list);
  EXPECT_EQ(model.asked, 0);
  list->EndRefill();
  EXPECT_TRUE(kvtest::WaitUntil([&] {
    Settle(*list);
    return model.asked > 0;
  }));
}

}  // namespace
}  // namespace korvane
