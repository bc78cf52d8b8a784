// The worker threads that spread the independent steps of one analysis (the
// signature checks, the descriptions) over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace olvanta::certs {

// The number of threads a ParallelFor uses, the calling thread included: the
// value of the environment variable OLVANTA_THREADS when it is a whole number
// from 1 to 256, otherwise std::thread::hardware_concurrency(), or fewer when
// the process may run on fewer cores (its CPU affinity), 1 when neither is
// known. Read once, when first asked.
std::size_t WorkerCount();

// Calls fn(i) for every i in [0, n) and returns when every call has
// returned. The calls run on a fixed pool of WorkerCount() - 1 threads,
// started on first use and kept for the life of the process, and on the
// calling thread, which takes part, so a ParallelFor never waits for a pool
// that is busy with another caller's work (nested and concurrent calls are
// safe). Indices are handed out in runs of `grain`; calls for different
// indices may run at the same time and in any order, so fn must only write
// what belongs to its own index. With one thread, or n <= grain, everything
// runs on the calling thread in index order.
void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, std::size_t grain = 1);

// Work on fewer items than this stays on the calling thread: waking the
// pool for a few hundred certificates costs more than it saves, most of all
// on a busy machine.
inline constexpr std::size_t kParallelFromItems = 256;

// ParallelFor(n, fn, grain) when the work the n calls stand for is
// `items` >= kParallelFromItems items; otherwise fn(0) ... fn(n - 1) in
// order on the calling thread.
void ParallelForItems(std::size_t items, std::size_t n, const std::function<void(std::size_t)>& fn,
                      std::size_t grain = 1);

}  // namespace olvanta::certs
