// SPDX-License-Identifier: MIT
#include "editor/live_check.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace cord {

// What the editor and the worker share. The worker holds it too, so a worker
// left behind at the end (stuck in a probe) never reaches freed memory.
struct LiveCheck::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t asked = 0;     // number of the latest question; 0 none
  uint64_t answered = 0;  // number of the question `answer` answers
  Question question;      // not yet taken by the worker
  std::string answer;
  bool taken = true;  // the latest answer was handed out (or dropped)
  bool stop = false;
  bool ended = false;  // the worker has returned
};

void LiveCheck::Ask(Question question) {
  if (!shared_) {
    shared_ = std::make_shared<Shared>();
    std::thread([shared = shared_] { Work(shared); }).detach();
  }
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->asked;
  shared_->question = std::move(question);
  shared_->taken = false;
  shared_->changed.notify_all();
}

void LiveCheck::Cancel() {
  if (!shared_) return;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->asked;
  shared_->question = nullptr;
  shared_->taken = true;
}

bool LiveCheck::pending() const {
  if (!shared_) return false;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return !shared_->taken;
}

std::optional<std::string> LiveCheck::TakeAnswer() {
  if (!shared_) return std::nullopt;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->taken || shared_->answered != shared_->asked) return std::nullopt;
  shared_->taken = true;
  return std::move(shared_->answer);
}

LiveCheck::~LiveCheck() {
  if (!shared_) return;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->question = nullptr;
  shared_->changed.notify_all();
  // The worker is detached: waiting for its end is bounded, and one stuck in
  // a probe is left to the program's end.
  shared_->changed.wait_for(lock, std::chrono::milliseconds(kExitWaitMs),
                            [this] { return shared_->ended; });
}

void LiveCheck::Work(const std::shared_ptr<Shared>& shared) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stop || shared->question != nullptr; });
    if (shared->stop) break;
    LiveCheck::Question question = std::move(shared->question);
    shared->question = nullptr;
    const uint64_t number = shared->asked;
    lock.unlock();
    std::string answer;
    try {
      answer = question();
    } catch (...) {
      answer.clear();  // a check that cannot be made says nothing
    }
    lock.lock();
    if (number == shared->asked) {
      shared->answer = std::move(answer);
      shared->answered = number;
    }
  }
  shared->ended = true;
  shared->changed.notify_all();
}

}  // namespace cord
