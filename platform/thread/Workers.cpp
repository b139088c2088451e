#include "thread/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/VectorState.h"

namespace platform {

namespace {

// One call's works, taken by index by whoever comes first.
struct Batch {
  const std::function<void(size_t)>* work;
  size_t count;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex mutex;
  std::condition_variable finished;

  // Runs works until none is left to take.
  void Take() {
    // The vector state of whoever ran before on this thread must not slow
    // the works down (core/VectorState.h).
    ClearVectorState();
    for (size_t i = next++; i < count; i = next++) {
      (*work)(i);
      if (++done == count) {
        std::lock_guard<std::mutex> lock(mutex);
        finished.notify_all();
      }
    }
  }
};

class Workers {
 public:
  Workers() {
    m_threads = std::max(2u, std::thread::hardware_concurrency()) - 1;
    for (unsigned i = 0; i < m_threads; ++i) std::thread([this] { Serve(); }).detach();
  }

  void Run(size_t count, const std::function<void(size_t)>& work) {
    auto batch = std::make_shared<Batch>();
    batch->work = &work;
    batch->count = count;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_batches.push_back(batch);
    }
    // As many threads as there are works besides the caller's, no more.
    for (size_t i = 1; i < std::min<size_t>(count, m_threads + 1); ++i) m_wake.notify_one();
    batch->Take();
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == count; });
  }

 private:
  void Serve() {
    for (;;) {
      std::shared_ptr<Batch> batch;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] {
          // A batch whose works are all taken is left to its caller.
          while (!m_batches.empty() && m_batches.front()->next >= m_batches.front()->count) m_batches.pop_front();
          return !m_batches.empty();
        });
        batch = m_batches.front();
      }
      batch->Take();
    }
  }

  unsigned m_threads = 0;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<Batch>> m_batches;
};

}  // namespace

void RunSideBySide(size_t count, const std::function<void(size_t)>& work) {
  if (count < 2) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // Kept for the life of the process: its threads wait for work until the
  // process ends, and nothing waits for them then.
  static Workers* const workers = new Workers;
  workers->Run(count, work);
}

}  // namespace platform
