/*
 * Starts a child process with its input on a socket and its output on a pipe, and keeps track of
 * it until it has been reaped. Output is gathered by collect, called either by the notifier from
 * the event loop or directly by takeOutput, and both fill the same buffer. Whether the child lives
 * is decided in reap alone, which running, signal and kill go through before they touch the pid.
 * If the start fails, the pid and descriptors stay at -1 and the other methods do nothing.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

// POSIX leaves this declaration to the program; the child gets this process's environment
// unchanged.
extern char** environ;

namespace sync_test {

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // The input is a socket so that a write to a child that is gone fails
    // with EPIPE instead of raising SIGPIPE in the whole test process.
    int input[2] = {-1, -1};
    // Close-on-exec on all four ends keeps them out of other children, which could otherwise hold
    // the pipe open and delay its end of file.
    int output[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so the child keeps just these two.
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The child starts with no signal blocked and SIGPIPE as the default,
    // whatever this thread blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself rather than setting errno, and takes program as a path,
    // without searching PATH.
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[1]);
    ::close(output[1]);
    if (result != 0) {
        ::close(input[0]);
        ::close(output[0]);
        return;
    }
    pid_ = pid;
    input_ = input[0];
    output_ = output[0];
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(output_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        collect();
        if (received_) received_();
    });
}

ChildProgram::~ChildProgram() {
    kill();
    // The notifier watches output_, so it goes before that descriptor is closed.
    notifier_.reset();
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
}

void ChildProgram::collect() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n > 0) {
            collected_.append(buffer, std::size_t(n));
            continue;
        }
        // A descriptor at end of file stays readable, so an enabled notifier would fire without
        // end; on an empty pipe (EAGAIN) it stays enabled.
        if (n < 0 && errno == EINTR) continue;
        // The child closed its output: nothing more will come.
        if (n == 0) notifier_->setEnabled(false);
        return;
    }
}

std::string ChildProgram::takeOutput() {
    // Drains the pipe here as well, so output is found even if the event loop has not run.
    if (output_ >= 0) collect();
    std::string taken;
    taken.swap(collected_);
    return taken;
}

void ChildProgram::write(const std::string& text) {
    std::size_t sent = 0;
    while (input_ >= 0 && sent < text.size()) {
        // The socket is blocking and may take only part of the text, so the loop goes on from
        // sent.
        const ssize_t n = ::send(input_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

void ChildProgram::reap(int options) {
    if (!started() || ended_) return;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, options);
    } while (result < 0 && errno == EINTR);
    // With WNOHANG a result of 0 means the child still runs. ECHILD means there is no child left
    // to wait for, which also counts as ended.
    if (result == pid_ || (result < 0 && errno == ECHILD)) ended_ = true;
}

bool ChildProgram::running() {
    reap(WNOHANG);
    return started() && !ended_;
}

void ChildProgram::signal(int number) {
    // Never once reaped: the number may belong to another process by then.
    if (running()) ::kill(pid_, number);
}

void ChildProgram::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    // Waits without WNOHANG; SIGKILL cannot be caught or ignored, so the end does come.
    reap(0);
}

} // namespace sync_test
