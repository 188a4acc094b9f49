// SPDX-License-Identifier: MIT
// A question answered on a worker thread while the editor goes on taking
// keys: the live check of a unique file, whose probes may wait on a slow or
// spun-down drive.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cord {

// One worker and the latest question. Asking again drops the question before
// (its answer, when it comes, is thrown away), so only the answer to what is
// on the screen is ever taken. The worker blocks every signal: terminations
// and resizes go to the thread that owns the terminal.
class LiveCheck {
 public:
  // What the worker runs for one question; it returns the answer's line.
  using Question = std::function<std::string()>;

  // How long the destructor waits for a question being answered (a probe
  // stuck on a drive) before it leaves the worker to the program's end.
  static constexpr int kExitWaitMs = 300;

  LiveCheck() = default;
  // Tells the worker to end and waits at most kExitWaitMs for it.
  ~LiveCheck();
  LiveCheck(const LiveCheck&) = delete;
  LiveCheck& operator=(const LiveCheck&) = delete;

  // Hands `question` to the worker (started on the first call); returns at once.
  void Ask(Question question);
  // Drops the latest question: no answer is taken for it.
  void Cancel();
  // True while the latest question has not been answered and taken.
  bool pending() const;
  // The answer to the latest question once it has come, once; nothing before.
  std::optional<std::string> TakeAnswer();

 private:
  struct Shared;
  // The worker's loop: one question after another until told to stop.
  static void Work(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace cord
