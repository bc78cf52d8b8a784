#include "certs/analysis/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace olvanta::certs {
namespace {

constexpr std::size_t kMaxThreads = 256;

std::size_t threadsFromEnvironment() {
  if (const char* v = std::getenv("OLVANTA_THREADS"); v && *v) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    if (*end == '\0' && n >= 1 && n <= kMaxThreads) return n;
  }
  std::size_t hw = std::thread::hardware_concurrency();
  // A process limited to some of the cores (taskset, a container's cpuset)
  // gets a thread for each core it may run on, not for each core there is.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const auto usable = static_cast<std::size_t>(CPU_COUNT(&allowed));
    if (usable > 0 && (hw == 0 || usable < hw)) hw = usable;
  }
  return hw == 0 ? 1 : std::min<std::size_t>(hw, kMaxThreads);
}

// One ParallelFor: the indices still to hand out and those finished.
struct Job {
  const std::function<void(std::size_t)>* fn;
  std::size_t n;
  std::size_t grain;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex mu;
  std::condition_variable finished;

  bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }

  // Runs runs of indices until none is left.
  void work() {
    for (;;) {
      const std::size_t begin = next.fetch_add(grain, std::memory_order_relaxed);
      if (begin >= n) return;
      const std::size_t end = std::min(n, begin + grain);
      for (std::size_t i = begin; i < end; ++i)
        (*fn)(i);
      if (done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == n) {
        std::lock_guard<std::mutex> lock(mu);
        finished.notify_all();
      }
    }
  }
};

class Pool {
 public:
  // Returns once every worker waits for work: a worker still starting (its
  // first allocations, its thread-local set-up) when the process forks would
  // leave the locks it holds locked in the child forever.
  explicit Pool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i)
      threads_.emplace_back([this] { run(); });
    std::unique_lock<std::mutex> lock(mu_);
    ready_.wait(lock, [&] { return started_ == threads; });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
      t.join();
  }

  void submit(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back(job);
    }
    wake_.notify_all();
  }

  // fork() copies only the calling thread: the pool's lock is held across it,
  // so no worker can leave it locked in the child.
  void lockForFork() { mu_.lock(); }
  void unlockAfterFork() { mu_.unlock(); }

  void retire(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(mu_);
    std::erase(jobs_, job);
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mu_);
    ++started_;
    ready_.notify_all();
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      std::shared_ptr<Job> job = jobs_.front();
      if (job->exhausted()) {
        jobs_.pop_front();
        continue;
      }
      lock.unlock();
      job->work();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable ready_;
  std::size_t started_ = 0;                // guarded by mu_
  std::deque<std::shared_ptr<Job>> jobs_;  // guarded by mu_
  bool stop_ = false;                      // guarded by mu_
  std::vector<std::thread> threads_;
};

// The pool for the fork handlers, and whether this process is a child forked
// after the pool started: the child has none of the workers, so it runs every
// job on its caller.
Pool* forkPool = nullptr;
std::atomic<bool> forkedChild{false};

Pool& pool() {
  // Kept until the process ends, never destroyed: workers joined during static
  // destruction left their OpenSSL thread state (the error queue) unfreed, as
  // leak checkers report. Live workers keep it until the process ends, idle
  // on their condition variable.
  static Pool& p = *[] {
    Pool* made = new Pool(WorkerCount() - 1);
    forkPool = made;
    ::pthread_atfork([] { forkPool->lockForFork(); }, [] { forkPool->unlockAfterFork(); },
                     [] {
                       forkPool->unlockAfterFork();
                       forkedChild.store(true, std::memory_order_relaxed);
                     });
    return made;
  }();
  return p;
}

}  // namespace

std::size_t WorkerCount() {
  static const std::size_t n = threadsFromEnvironment();
  return n;
}

void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, std::size_t grain) {
  if (grain == 0) grain = 1;
  if (WorkerCount() <= 1 || n <= grain || forkedChild.load(std::memory_order_relaxed)) {
    for (std::size_t i = 0; i < n; ++i)
      fn(i);
    return;
  }
  auto job = std::make_shared<Job>();
  job->fn = &fn;
  job->n = n;
  job->grain = grain;
  Pool& p = pool();
  p.submit(job);
  job->work();
  {
    std::unique_lock<std::mutex> lock(job->mu);
    job->finished.wait(lock, [&] { return job->done.load(std::memory_order_acquire) == n; });
  }
  p.retire(job);
}

void ParallelForItems(std::size_t items, std::size_t n, const std::function<void(std::size_t)>& fn,
                      std::size_t grain) {
  if (items < kParallelFromItems) {
    for (std::size_t i = 0; i < n; ++i)
      fn(i);
    return;
  }
  ParallelFor(n, fn, grain);
}

}  // namespace olvanta::certs
