// Work on many small items (files a walk lists, files named on a command
// line) done on a few worker threads while the caller goes on producing
// items, with each finished item handed back on the caller's thread in the
// order it was added. The caller never waits for more than the oldest
// item: up to `window` items are in flight, so memory and open files stay
// bounded however long the walk is. With no workers every item is worked
// and handed back inside Add, on the caller's thread; so are the first
// `inline_first` items, the workers being started only after them, so that
// a short run does not pay for starting threads it hardly uses.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ce {

// Workers for reading files beside a walk: a few, since each file is a
// handful of system calls and the walk itself keeps one thread busy.
inline unsigned DefaultReadWorkers() {
  return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

template <typename Item>
class OrderedWork {
 public:
  using Work = std::function<void(Item&)>;  // on a worker
  using Take = std::function<void(Item&)>;  // on the caller's thread, in order

  static constexpr std::size_t kDefaultWindow = 512;
  // Items a worker claims at once, at most: fewer lock round trips, while
  // a short queue is still shared out among the workers.
  static constexpr std::size_t kMaxBatch = 32;

  OrderedWork(Work work, Take take, unsigned workers, std::size_t window = kDefaultWindow,
              std::size_t inline_first = 0)
      : work_(std::move(work)),
        take_(std::move(take)),
        worker_count_(workers),
        window_(std::max<std::size_t>(window, 1)),
        inline_left_(inline_first) {}
  ~OrderedWork() { Stop(); }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  void Add(Item item) {
    // Before the workers start nothing is in flight, so handing the item
    // back at once keeps the order.
    if (worker_count_ == 0 || (threads_.empty() && inline_left_ > 0)) {
      if (inline_left_ > 0) --inline_left_;
      work_(item);
      take_(item);
      return;
    }
    Start();
    bool wake = false;
    {
      std::unique_lock lock(mutex_);
      while (InFlight() == window_) {
        if (At(first_index_).done) {
          lock.unlock();
          TakeDone(false);
          lock.lock();
          continue;
        }
        queued_.notify_all();  // a full window must not wait on sleeping workers
        taken_.wait(lock, [&] { return At(first_index_).done; });
      }
      Slot& slot = At(end_index_++);
      slot.item = std::move(item);
      slot.done = false;
      slot.error = nullptr;
      // Waking a worker is a system call: worth it for a batch, not an item.
      wake = Unclaimed() % kMaxBatch == 0;
    }
    if (wake) queued_.notify_one();
    TakeDone(false);
  }

  // Says that up to `count` items are about to be added (a folder's files,
  // say): if they would not all fit in what is still to be worked inline,
  // the workers start with the first of them, so that a large batch is not
  // begun on the caller's thread alone.
  void Expect(std::size_t count) {
    if (threads_.empty() && count > inline_left_) inline_left_ = 0;
  }

  // Sets the workers on the items added since the last batch (say after
  // each folder), so that they are not left waiting for more.
  void Flush() {
    bool any = false;
    {
      std::lock_guard lock(mutex_);
      any = Unclaimed() > 0;
    }
    if (any) queued_.notify_all();
    TakeDone(false);
  }

  // Waits for every item added and hands back those not yet handed back.
  void Finish() {
    queued_.notify_all();
    TakeDone(true);
    Stop();
  }

 private:
  struct Slot {
    Item item;
    bool done = false;
    std::exception_ptr error;
  };

  // The slots form a ring of `window_`, indexed by the item's number: a
  // slot is reused only once its item was handed back, so a worker's
  // pointers into it stay good.
  Slot& At(std::size_t index) { return ring_[index % window_]; }
  std::size_t InFlight() const { return end_index_ - first_index_; }
  std::size_t Unclaimed() const { return end_index_ - next_index_; }

  void Start() {
    if (!threads_.empty()) return;
    ring_.resize(window_);
    for (unsigned i = 0; i < worker_count_; ++i) threads_.emplace_back([this] { RunWorker(); });
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // Hands back the finished items at the front; with `all`, waits for
  // every item. An item whose work threw rethrows here, after the rest
  // are done, so no worker is left touching an item.
  void TakeDone(bool all) {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (all) finished_.wait(lock, [&] { return InFlight() == 0 || At(first_index_).done; });
      if (InFlight() == 0 || !At(first_index_).done) return;
      Slot& slot = At(first_index_);
      Item item = std::move(slot.item);
      const std::exception_ptr error = std::exchange(slot.error, nullptr);
      ++first_index_;
      lock.unlock();
      taken_.notify_all();
      if (error) {
        Drain();
        std::rethrow_exception(error);
      }
      take_(item);
    }
  }

  // Lets the workers finish every item left, which are then dropped.
  void Drain() {
    queued_.notify_all();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] {
      for (std::size_t i = first_index_; i < end_index_; ++i)
        if (!At(i).done) return false;
      return true;
    });
    for (; first_index_ < end_index_; ++first_index_) At(first_index_).item = Item();
  }

  // A share of the unclaimed items, between 1 and kMaxBatch.
  std::size_t ClaimCount() const {
    const std::size_t waiting = Unclaimed();
    return std::clamp<std::size_t>(waiting / worker_count_, 1, std::min(waiting, kMaxBatch));
  }

  void RunWorker() {
    std::vector<Slot*> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return stopping_ || Unclaimed() > 0; });
      if (Unclaimed() == 0) return;  // stopping, nothing left
      const std::size_t count = ClaimCount();
      batch.clear();
      for (std::size_t i = 0; i < count; ++i) batch.push_back(&At(next_index_++));
      lock.unlock();
      for (Slot* slot : batch) {
        try {
          work_(slot->item);
        } catch (...) {
          slot->error = std::current_exception();
        }
      }
      lock.lock();
      for (Slot* slot : batch) slot->done = true;
      finished_.notify_all();
      taken_.notify_all();
    }
  }

  const Work work_;
  const Take take_;
  const unsigned worker_count_;
  const std::size_t window_;
  std::size_t inline_left_;  // items still to work inline before the workers start
  std::mutex mutex_;
  std::condition_variable queued_;    // an item was added, or stopping
  std::condition_variable finished_;  // a batch is done
  std::condition_variable taken_;     // room in the window, or the front is done
  std::vector<Slot> ring_;
  std::size_t first_index_ = 0;  // the oldest item not yet handed back
  std::size_t next_index_ = 0;   // the first item no worker has claimed
  std::size_t end_index_ = 0;    // the number of items added
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ce
