// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/reduction_threads.h"

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vitrello {

namespace {

std::atomic<int> reductionThreads{0};  // 0: not set

// The OpenMP runtime reads its settings from the environment once, as it loads. These are the ones that
// decide how its threads wait and where they run.
constexpr const char* kRuntimeSettings[] = {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT=", "OMP_PROC_BIND=", "OMP_PLACES=",
                                            "GOMP_CPU_AFFINITY="};
// Idle threads sleep (a spinning thread burns a core for as long as it waits); with no spin count given,
// the runtime then spins not at all.
constexpr const char kSleepWhenIdle[] = "OMP_WAIT_POLICY=PASSIVE";

// Runs before any library's initialisers (a sanitizer's too), so it calls no library function and
// compares by hand.
[[gnu::no_sanitize_address]] bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

[[gnu::no_sanitize_address]] bool IsRuntimeSetting(const char* entry) {
  for (const char* setting : kRuntimeSettings) {
    if (StartsWith(entry, setting)) return true;
  }
  return false;
}

// Edits the process's own environment in place before the runtime reads it: the first of the runtime's
// settings found becomes kSleepWhenIdle and the others go, so no binding to cores (which would pin the
// batch command's workers onto the ones the first thread was given) and no spin count remain. The array
// only shrinks, so it stays where it is, and libc's initialiser, which runs next, keeps it as the
// environment of the program and of what it starts. An environment without any of these settings stays
// as it is, as the array cannot grow in place: its threads are unbound, and the runtime's default wait (a
// short spin, then sleep) is moot, for libimagequant runs in teams of one (UseOneQuantizerThreadHere).
[[gnu::no_sanitize_address]] void QuietThreadsAtStart(int, char**, char** envp) {
  std::size_t kept = 0;
  bool placed = false;
  std::size_t i = 0;
  for (; envp[i] != nullptr; ++i) {
    if (!IsRuntimeSetting(envp[i])) {
      envp[kept++] = envp[i];
    } else if (!placed) {
      envp[kept++] = const_cast<char*>(kSleepWhenIdle);
      placed = true;
    }
  }
  while (kept < i) envp[kept++] = nullptr;
}

}  // namespace

// In the .preinit_array of the executable that links this file, which runs before the initialiser of any
// shared library (the runtime's included). Its name is the symbol that the engine library's users are
// linked with as undefined, so that every program built on the engine carries it, even one that does
// not reduce colours.
extern "C" [[gnu::used, gnu::section(".preinit_array")]] void (*const vitrello_quiet_threads_at_start)(int, char**,
                                                                                                     char**) =
    QuietThreadsAtStart;

namespace {

// The OpenMP runtime's setter, looked up in the running program (libimagequant brings the runtime in),
// so that the build needs neither its header nor a compiler's OpenMP support.
template <typename Function>
Function* RuntimeFunction(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace

int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

void SetReductionThreads(int count) { reductionThreads.store(std::max(1, count)); }

int ReductionThreads() {
  const int count = reductionThreads.load();
  return count > 0 ? count : CoresAvailable();
}

namespace {

// Threads kept between the calls of OnThreads, so that the passes of a reduction, each shared out anew,
// do not start and end a thread for every part of every pass. Helper k runs part k of each round that
// has one; the pool grows to the most parts asked for and its threads wait, asleep, until the program
// ends. One round at a time: a call while a round runs (from one of its parts, or from another thread)
// and a call in a child process forked after the pool started (which has none of its threads) start
// threads of their own instead.
class HelperPool {
 public:
  // Runs run(1) to run(parts - 1) on the helpers while the caller runs run(0), and returns once all have
  // ended; `run` throws nothing. False, with nothing run, where the pool cannot take the round.
  bool Run(std::size_t parts, const std::function<void(std::size_t)>& run) {
    std::unique_lock<std::mutex> round(busy_, std::try_to_lock);
    if (!round.owns_lock() || ::getpid() != owner_) return false;
    try {
      while (helpers_ + 1 < parts) {
        std::thread(&HelperPool::Serve, this, helpers_ + 1).detach();
        ++helpers_;
      }
    } catch (const std::system_error&) {
      if (helpers_ + 1 < parts) return false;
    }
    {
      std::lock_guard<std::mutex> lock(lock_);
      job_ = &run;
      parts_ = parts;
      running_ = parts - 1;
      ++round_;
    }
    wake_.notify_all();
    run(0);
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void Serve(std::size_t part) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return round_ != seen; });
      seen = round_;
      if (part >= parts_) continue;
      const std::function<void(std::size_t)>& job = *job_;
      lock.unlock();
      job(part);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex busy_;  // held by the caller of a round
  std::mutex lock_;  // guards what follows
  std::condition_variable wake_, done_;
  std::size_t helpers_ = 0;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t running_ = 0;  // the helpers of this round still at work
  std::uint64_t round_ = 0;
};

// Never destroyed: its helpers wait on it until the program ends.
HelperPool& Helpers() {
  static HelperPool* const pool = new HelperPool;
  return *pool;
}

}  // namespace

void OnThreads(std::size_t parts, const std::function<void(std::size_t)>& part) {
  std::vector<std::exception_ptr> thrown(parts);
  const std::function<void(std::size_t)> run = [&](std::size_t k) {
    try {
      part(k);
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  };
  if (parts <= 1) {
    if (parts == 1) run(0);
  } else if (!Helpers().Run(parts, run)) {
    std::vector<std::thread> helpers;
    std::exception_ptr notStarted;
    try {
      for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(run, k);
    } catch (...) {
      notStarted = std::current_exception();
    }
    if (!notStarted) run(0);
    for (std::thread& helper : helpers) helper.join();
    if (notStarted) std::rethrow_exception(notStarted);
  }
  for (const std::exception_ptr& exception : thrown) {
    if (exception) std::rethrow_exception(exception);
  }
}

void UseOneQuantizerThreadHere() {
  static auto* const setDynamic = RuntimeFunction<void(int)>("omp_set_dynamic");
  static auto* const setThreads = RuntimeFunction<void(int)>("omp_set_num_threads");
  if (setDynamic) setDynamic(0);
  if (setThreads) setThreads(1);
}

}  // namespace vitrello
