// SPDX-License-Identifier: GPL-3.0-or-later
// The list of paths to remove on an interrupt, and the thread that waits for the signals.
#include "cli/interrupt_cleanup.h"

#include "base/atomic_file.h"
#include "base/end_by_signal.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace vitrello::batch {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::mutex& ListMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& Listed() {
  static std::vector<std::string> paths;
  return paths;
}

// Waits for one of the signals, removes the listed paths and ends the process by that signal. The list
// stays held, so that no worker makes another temporary file meanwhile.
void TakeSignals(sigset_t signals) {
  int signal = 0;
  while (::sigwait(&signals, &signal) != 0) {
  }
  ListMutex().lock();
  for (auto path = Listed().rbegin(); path != Listed().rend(); ++path) ::remove(path->c_str());
  EndBySignal(signal);
}

}  // namespace

namespace {

// The atomic writes' temporary files on the removal list: made and listed under one hold of the list,
// taken off it once renamed or removed.
class RemovalWatcher : public TemporaryFileWatcher {
 public:
  void Guarded(const std::function<void()>& step) override {
    RemovalList list;
    held_ = &list;
    try {
      step();
    } catch (...) {
      held_ = nullptr;
      throw;
    }
    held_ = nullptr;
  }
  void Made(const std::string& path) override { held_->Add(path); }
  void Gone(const std::string& path) override { held_->Remove(path); }

 private:
  static thread_local RemovalList* held_;
};

thread_local RemovalList* RemovalWatcher::held_ = nullptr;

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
  static RemovalWatcher watcher;
  WatchTemporaryFiles(&watcher);
}

void RemoveListedPathsOnInterrupt() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&signals, signal);
  }
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &signals, &before);
  try {
    std::thread(TakeSignals, signals).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);  // without the thread, the signals act as they did
  }
}

RemovalList::RemovalList() : lock_(ListMutex()) {}

void RemovalList::Add(const std::string& path) { Listed().push_back(path); }

void RemovalList::Remove(const std::string& path) {
  std::vector<std::string>& paths = Listed();
  auto listed = std::find(paths.rbegin(), paths.rend(), path);
  if (listed != paths.rend()) paths.erase(std::next(listed).base());
}

}  // namespace vitrello::batch
