#include "platform/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ce {
namespace {

struct Item {
  int index = 0;
  int squared = 0;
  std::thread::id worked_on;
};

// Work that takes longer for some items, so that workers finish out of order.
void Square(Item& item) {
  if (item.index % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  item.squared = item.index * item.index;
  item.worked_on = std::this_thread::get_id();
}

// Every item is worked once and handed back on the caller's thread, in the
// order added, with or without workers, for any window, and with the first
// items worked on the caller's thread before the workers start.
TEST(OrderedWork, HandsEveryItemBackInOrderOnTheCallersThread) {
  struct Case {
    unsigned workers;
    std::size_t window;
    std::size_t inline_first = 0;
  };
  for (const Case c :
       {Case{0, 8}, Case{1, 1}, Case{3, 4}, Case{4, 512}, Case{3, 4, 100}, Case{2, 16, 1000}}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> taken;
    bool all_on_caller = true, any_worker = false;
    OrderedWork<Item> work(
        Square,
        [&](Item& item) {
          EXPECT_EQ(item.squared, item.index * item.index);
          taken.push_back(item.index);
          all_on_caller = all_on_caller && std::this_thread::get_id() == caller;
          any_worker = any_worker || item.worked_on != caller;
          if (static_cast<std::size_t>(item.index) < c.inline_first) {
            EXPECT_EQ(item.worked_on, caller) << item.index;
          }
        },
        c.workers, c.window, c.inline_first);
    constexpr int kItems = 300;
    for (int i = 0; i < kItems; ++i) {
      work.Add(Item{i, 0, {}});
      // Never more than the window in flight.
      EXPECT_LE(static_cast<std::size_t>(i + 1) - taken.size(), c.window) << c.workers;
    }
    const bool all_inline = c.workers == 0 || c.inline_first >= kItems;
    if (all_inline) {
      EXPECT_EQ(taken.size(), static_cast<std::size_t>(kItems));
    }
    work.Finish();
    std::vector<int> expected(kItems);
    for (int i = 0; i < kItems; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(taken, expected) << c.workers << " workers, window " << c.window;
    EXPECT_TRUE(all_on_caller);
    EXPECT_EQ(any_worker, !all_inline);
  }
}

// A batch announced as larger than what is left to work inline starts the
// workers at once; the items before it stay on the caller's thread.
TEST(OrderedWork, ALargeBatchStartsTheWorkersBeforeItsFirstItem) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<Item> taken;
  OrderedWork<Item> work(
      Square, [&](Item& item) { taken.push_back(item); }, 3, 64, 100);
  for (int i = 0; i < 10; ++i) work.Add(Item{i, 0, {}});
  work.Expect(80);  // fits in the 90 left: still inline
  for (int i = 10; i < 20; ++i) work.Add(Item{i, 0, {}});
  work.Expect(200);
  for (int i = 20; i < 300; ++i) work.Add(Item{i, 0, {}});
  work.Finish();
  ASSERT_EQ(taken.size(), 300u);
  // Without the second call items up to 99 would still be worked inline.
  bool worker_within_budget = false;
  for (int i = 0; i < 300; ++i) {
    const Item& item = taken[static_cast<std::size_t>(i)];
    EXPECT_EQ(item.index, i);
    if (i < 20) {
      EXPECT_EQ(item.worked_on, caller) << i;
    } else if (i < 100) {
      worker_within_budget = worker_within_budget || item.worked_on != caller;
    }
  }
  EXPECT_TRUE(worker_within_budget);
}

// Items a worker holds when the work of an earlier one throws are finished
// first; the error comes out on the caller's thread after the items before
// it were handed back, and none after it is.
TEST(OrderedWork, AnErrorInTheWorkComesOutInItsPlace) {
  std::vector<int> taken;
  OrderedWork<Item> work(
      [](Item& item) {
        if (item.index == 50) throw std::runtime_error("bad item");
        Square(item);
      },
      [&](Item& item) { taken.push_back(item.index); }, 3, 16);
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i) work.Add(Item{i, 0, {}});
        work.Finish();
      },
      std::runtime_error);
  ASSERT_EQ(taken.size(), 50u);
  EXPECT_EQ(taken.back(), 49);
}

}  // namespace
}  // namespace ce
