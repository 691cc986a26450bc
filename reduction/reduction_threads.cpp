// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/reduction_threads.h"

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <thread>
#include <vector>

namespace vitrello {

namespace {

std::atomic<int> reductionThreads{0};  // 0: not set

// The environment the OpenMP runtime must find when it reads it, once, as it loads: threads that sleep
// when idle (a spinning thread burns a core for as long as it waits), and no binding of threads to
// cores, which would pin the batch command's workers onto the same ones.
constexpr const char* kSetEntries[] = {"OMP_WAIT_POLICY=PASSIVE", "GOMP_SPINCOUNT=0"};
constexpr const char* kDroppedNames[] = {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT=", "OMP_PROC_BIND=", "OMP_PLACES=",
                                         "GOMP_CPU_AFFINITY="};
constexpr std::size_t kLargestEnvironment = 4096;  // entries; a larger one is left as it is

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool IsSetEntry(const char* entry) {
  return std::any_of(std::begin(kSetEntries), std::end(kSetEntries),
                     [&](const char* set) { return std::strcmp(entry, set) == 0; });
}

bool IsDropped(const char* entry) {
  return std::any_of(std::begin(kDroppedNames), std::end(kDroppedNames),
                     [&](const char* name) { return StartsWith(entry, name); });
}

// Runs before any library's initialisers (libc's too, so it uses nothing but the arguments and a system
// call): unless the environment is already as the runtime must find it, the program starts again at
// once with that environment, before anything of it has run. A failing restart goes on as it is.
void QuietThreadsAtStart(int, char** argv, char** envp) {
  std::size_t count = 0;
  std::size_t setFound = 0;
  bool otherFound = false;
  for (; envp[count] != nullptr; ++count) {
    if (IsSetEntry(envp[count])) {
      ++setFound;
    } else if (IsDropped(envp[count])) {
      otherFound = true;
    }
  }
  if ((setFound == std::size(kSetEntries) && !otherFound) || count > kLargestEnvironment) return;
  static const char* environment[kLargestEnvironment + std::size(kSetEntries) + 1];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsDropped(envp[i])) environment[kept++] = envp[i];
  }
  for (const char* entry : kSetEntries) environment[kept++] = entry;
  environment[kept] = nullptr;
  // The program's own file by its name, so that a tool that runs it under watch (a debugger, valgrind)
  // sees the same program start again.
  static char program[4096];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return;
  program[length] = '\0';
  ::execve(program, argv, const_cast<char**>(environment));
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const kQuietThreadsAtStart)(int, char**, char**) =
    QuietThreadsAtStart;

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

void OnThreads(std::size_t parts, const std::function<void(std::size_t)>& part) {
  std::vector<std::exception_ptr> thrown(parts);
  auto run = [&](std::size_t k) {
    try {
      part(k);
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  };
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
