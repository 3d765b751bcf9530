/*
 * Runs a program with fork and execv and talks to it over two pipes. Start fills in the process ID
 * and the parent's pipe ends, which the writing and reading methods then use, and Wait reaps the
 * child and makes the object childless again. Output is collected in a buffer that ReadLine cuts
 * into lines. RunProgram shows the usual order: write, close the input so that the child sees its
 * end, read to the end, then wait.
 */
#include "tests/database/system/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace dvr::test {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr int kSignalStatusBase = 128;
// The exit code of a child whose exec failed.
constexpr int kExecFailedStatus = 127;

// Resetting to -1 makes a second close harmless, as when CloseInput is followed by Wait and the
// destructor.
void CloseDescriptor(int* descriptor) {
  if (*descriptor >= 0) {
    close(*descriptor);
    *descriptor = -1;
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // Without the kill, Wait would block until the child ended by itself.
    Kill();
    Wait();
  }
  CloseDescriptor(&input_);
  CloseDescriptor(&output_);
}

bool ChildProcess::Start(const std::vector<std::string>& arguments) {
  if (pid_ > 0 || arguments.empty()) {
    return false;
  }
  std::array<int, 2> input_pipe{};
  std::array<int, 2> output_pipe{};
  // Close-on-exec keeps the pipe ends themselves out of the new program; the dup2 copies do not
  // inherit the flag. Otherwise the child would hold the write end of its own input and never see
  // it end.
  if (pipe2(input_pipe.data(), O_CLOEXEC) != 0) {
    return false;
  }
  if (pipe2(output_pipe.data(), O_CLOEXEC) != 0) {
    close(input_pipe[0]);
    close(input_pipe[1]);
    return false;
  }
  // Built before the fork because growing a vector allocates, which is not async-signal-safe. The
  // pointers borrow the strings in arguments.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(input_pipe[0], STDIN_FILENO);
    dup2(output_pipe[1], STDOUT_FILENO);
    dup2(output_pipe[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(kExecFailedStatus);
  }
  // The parent must drop the child's ends: while it held the output's write end, reading would
  // never reach the end.
  close(input_pipe[0]);
  close(output_pipe[1]);
  if (pid < 0) {
    close(input_pipe[1]);
    close(output_pipe[0]);
    return false;
  }
  pid_ = pid;
  input_ = input_pipe[1];
  output_ = output_pipe[0];
  return true;
}

bool ChildProcess::Write(const std::string& text) {
  // A child that has already ended must not kill this process with SIGPIPE:
  // block it on this thread while writing and take a pending one back.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  std::size_t written = 0;
  bool broken = false;
  while (written < text.size() && !broken) {
    const ssize_t count = write(input_, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    broken = count <= 0;
    written += broken ? 0 : static_cast<std::size_t>(count);
  }
  if (broken) {
    // A zero timeout takes the pending SIGPIPE without waiting. This must come before the old mask
    // is restored, or the signal would be delivered then.
    const timespec no_wait{};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return !broken;
}

void ChildProcess::CloseInput() { CloseDescriptor(&input_); }

bool ChildProcess::ReadLine(std::string* line) {
  for (;;) {
    // With "ab\ncd" buffered, this call returns "ab" and leaves "cd" for the next one.
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      *line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return true;
    }
    std::array<char, kReadChunk> chunk{};
    const ssize_t count = output_ < 0 ? 0 : read(output_, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      if (pending_.empty()) {
        return false;
      }
      *line = pending_;
      pending_.clear();
      return true;
    }
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

std::string ChildProcess::ReadAll() {
  std::string text;
  std::string line;
  while (ReadLine(&line)) {
    // Each line gets a newline, so output that ends without one gains it: "a\nb" becomes "a\nb\n".
    text += line + "\n";
  }
  return text;
}

void ChildProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
  }
}

int ChildProcess::Wait() {
  if (pid_ <= 0) {
    return -1;
  }
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  // Cleared even when waitpid fails, so that a later Kill cannot hit a process that was given the
  // same number.
  pid_ = -1;
  CloseDescriptor(&input_);
  if (reaped < 0) {
    return -1;
  }
  if (WIFSIGNALED(status)) {
    // A child ended by SIGKILL, signal 9, gives 137.
    return kSignalStatusBase + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input) {
  ProgramResult result;
  ChildProcess child;
  if (!child.Start(arguments)) {
    result.output = "cannot start " + (arguments.empty() ? std::string() : arguments.front());
    return result;
  }
  child.Write(input);
  child.CloseInput();
  result.output = child.ReadAll();
  result.status = child.Wait();
  return result;
}

}  // namespace dvr::test
