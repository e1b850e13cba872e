#pragma once

// A program the sync tests run beside them (the relay, headless engines):
// its input and output go through this process, its errors (a sanitizer's
// reports among them) straight to this process's own. Output is collected
// whenever the event loop runs, so a chatty child never stops on a full
// pipe.
//
// Started with posix_spawn, not QProcess. This Qt starts a child through
// clone() sharing this process's memory until the exec; ThreadSanitizer
// intercepts that clone as a fork and runs its after-fork bookkeeping in
// the child, over this process's own state. From then on it no longer sees
// the locks of the thread that started the child (false races on any queue
// that thread shares with another), and once other threads ran before the
// start, it ends this process at the next thread started.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace sync_test {

class ChildProgram {
public:
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments);
    // Kills the child if it still runs, and waits for its end.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Called on this thread each time output came in.
    void onOutput(std::function<void()> received) { received_ = std::move(received); }
    // Everything the child wrote since the last call.
    std::string takeOutput();
    // The whole text reaches the child's input, or the child is gone.
    void write(const std::string& text);
    bool running();
    void signal(int number);
    // SIGKILL, then waits for the end.
    void kill();

private:
    void collect();
    void reap(int options);

    pid_t pid_ = -1;
    bool ended_ = false;
    int input_ = -1;
    int output_ = -1;
    std::string collected_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> received_;
};

} // namespace sync_test
