// The worker pool: every index once, from any number of callers at once,
// nested, and with the calling thread taking part.
#include "certs/analysis/workers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

namespace olvanta::certs {
namespace {

// A process allowed on one core (taskset, a container's cpuset) counts one
// thread, however many cores the machine has; the variable still wins. Run
// in a fresh process, as the count is read once.
TEST(Workers, CountFollowsTheAllowedCores) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto countOnOneCore = [](const char* variable) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(100);
    if (variable) {
      ::setenv("OLVANTA_THREADS", variable, 1);
    } else {
      ::unsetenv("OLVANTA_THREADS");
    }
    ::_exit(static_cast<int>(WorkerCount()));
  };
  EXPECT_EXIT(countOnOneCore(nullptr), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(countOnOneCore("3"), ::testing::ExitedWithCode(3), "");
}

TEST(Workers, EveryIndexOnceForAnyGrain) {
  for (std::size_t n : {0u, 1u, 7u, 64u, 1000u}) {
    for (std::size_t grain : {0u, 1u, 3u, 64u, 5000u}) {
      std::vector<std::atomic<int>> hits(n);
      ParallelFor(
          n, [&](std::size_t i) { hits[i].fetch_add(1); }, grain);
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(hits[i].load(), 1) << "n " << n << " grain " << grain << " index " << i;
    }
  }
}

// Calls from inside a call and from several threads at once all finish: the
// caller works on its own indices when every worker is busy elsewhere.
TEST(Workers, NestedAndConcurrentCallsFinish) {
  std::atomic<std::size_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      ParallelFor(16,
                  [&](std::size_t) { ParallelFor(32, [&](std::size_t) { total.fetch_add(1); }); });
    });
  }
  for (std::thread& t : callers)
    t.join();
  EXPECT_EQ(total.load(), 4u * 16u * 32u);
}

// What each call wrote is visible to the caller once ParallelFor returns.
TEST(Workers, ResultsVisibleAfterReturn) {
  std::vector<std::size_t> out(10000);
  ParallelFor(
      out.size(), [&](std::size_t i) { out[i] = i * i; }, 16);
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], i * i);
}

TEST(Workers, CountIsAtLeastOne) {
  EXPECT_GE(WorkerCount(), 1u);
}

}  // namespace
}  // namespace olvanta::certs
