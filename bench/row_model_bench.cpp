// Sorting the rows of a large list: 20,000 libraries sorted by name (text
// without regard to case) and by size (numbers, ties by name), as the DLL's
// page sorts them on a column tap. std::stable_sort of the same records is
// the plain baseline the model's sort is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "framework/row_model.h"
#include "platform/text.h"

namespace {

struct Lib {
  std::wstring name;
  std::uint32_t size;
};

using LibModel = korvane::RecordRowModel<Lib>;

LibModel MakeModel(int rows) {
  LibModel model;
  model.SetFields({L"Name", L"Location", L"Description", L"Version", L"Vendor", L"Size"});
  model.SetColumnMap({0, 1, 2, 3, 4, 5});
  std::mt19937 random(42);
  for (int i = 0; i < rows; ++i) {
    auto lib = std::make_unique<Lib>();
    lib->name = L"Lib" + std::to_wstring(random() % 100000) + L".dll";
    lib->size = random() % 500000;
    std::vector<std::wstring> cells = {lib->name,  L"\\Windows", L"A library",
                                       L"1.0.0.1", L"Vendor",    std::to_wstring(lib->size)};
    model.AddRecord(std::move(lib), std::move(cells));
  }
  return model;
}

int BySize(const Lib& x, const Lib& y) {
  if (x.size != y.size) return x.size < y.size ? -1 : 1;
  return ce::CompareNoCase(x.name, y.name);
}

void BM_SortByName(benchmark::State& state) {
  LibModel model = MakeModel(static_cast<int>(state.range(0)));
  int direction = -1;
  for (auto _ : state) {
    model.SortByText(0, direction);
    direction = -direction;  // alternate, as repeated taps do
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByName)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SortBySize(benchmark::State& state) {
  LibModel model = MakeModel(static_cast<int>(state.range(0)));
  int direction = -1;
  for (auto _ : state) {
    model.Sort(BySize, direction);
    direction = -direction;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortBySize)->Arg(20000)->Unit(benchmark::kMillisecond);

// Baseline: the same records in a plain vector, sorted the same way.
void BM_PlainStableSortBySize(benchmark::State& state) {
  LibModel model = MakeModel(static_cast<int>(state.range(0)));
  std::vector<const Lib*> libs;
  for (std::size_t r = 0; r < model.RowCount(); ++r) libs.push_back(model.RecordAt(r));
  bool ascending = true;
  for (auto _ : state) {
    std::stable_sort(libs.begin(), libs.end(), [&](const Lib* a, const Lib* b) {
      const int c = BySize(*a, *b);
      return ascending ? c < 0 : c > 0;
    });
    ascending = !ascending;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainStableSortBySize)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
