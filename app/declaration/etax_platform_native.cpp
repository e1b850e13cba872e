#include "app/declaration/etax_platform_native.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/json_scan.h"
#include "core/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace app {

namespace {

// Far above any answer of the five actions; a backend that writes more is
// not one of ours.
constexpr std::size_t maxOutputBytes = 128 * 1024 * 1024;

core::Json failedAnswer(const std::string& error) {
    core::Json answer = core::Json::object();
    answer["ok"] = false;
    answer["error"] = error;
    return answer;
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void reset(int fd) {
        close();
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

void makePipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw core::StateError(std::string("pipe: ") + std::strerror(errno));
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
}

// SIGPIPE stays blocked on this thread while the request is written, so a
// backend that closes its input early costs an EPIPE, not the program; a
// SIGPIPE raised meanwhile is taken away before the mask is put back.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeBlocked() {
        if (!wasPending_) {
            const timespec none{0, 0};
            while (sigtimedwait(&pipeOnly_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t pipeOnly_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

struct Finished {
    int exitCode = -1;
    std::string output;
    bool outputTooLarge = false;
};

pid_t spawn(const LocalBackendProgram& backend, Pipe& input, Pipe& output, Pipe& errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.write.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, backend.workingFolder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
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

    std::vector<std::string> words{backend.program.string()};
    words.insert(words.end(), backend.arguments.begin(), backend.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, backend.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        throw core::FileSystemException("Cannot start the local backend", backend.program.string(),
                                        std::strerror(result));
    }
    return pid;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

Finished run(const LocalBackendProgram& backend, const std::string& request) {
    Pipe input;
    Pipe output;
    Pipe errors;
    makePipe(input);
    makePipe(output);
    makePipe(errors);
    const SigpipeBlocked sigpipe;
    const pid_t pid = spawn(backend, input, output, errors);
    input.read.close();
    output.write.close();
    errors.write.close();
    ::fcntl(input.write.get(), F_SETFL, ::fcntl(input.write.get(), F_GETFL) | O_NONBLOCK);
    // A request (a whole draft) larger than the pipe would pass in 64 KB
    // turns of the two processes, and so would its answer (the draft again,
    // protected); pipes that hold them take each at once. Where the system
    // refuses the size, the default pipes serve as well.
    if (request.size() > 65536) {
        const int size = static_cast<int>(std::min<std::size_t>(request.size() * 2, 1 << 20));
        ::fcntl(input.write.get(), F_SETPIPE_SZ, size);
        ::fcntl(output.read.get(), F_SETPIPE_SZ, size);
    }
    Descriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto deadline = std::chrono::steady_clock::now() + backend.limit;
    Finished finished;
    // The answer is read straight into its text, grown as it comes: a
    // protected draft (hundreds of KB) is copied once, by the read. Room for
    // half as much again as the request holds the sealed form of a draft sent.
    std::size_t received = 0;
    finished.output.resize(std::max(std::size_t{64} << 10, request.size() / 2 * 3));
    std::size_t written = 0;
    std::optional<int> status;
    char discarded[4096];
    while (!status || output.read.open() || errors.read.open()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || finished.outputTooLarge) break;
        pollfd watched[4];
        nfds_t count = 0;
        const auto watch = [&](const Descriptor& fd, short events) {
            if (fd.open()) watched[count++] = {fd.get(), events, 0};
        };
        watch(input.write, POLLOUT);
        watch(output.read, POLLIN);
        watch(errors.read, POLLIN);
        if (!status) watch(exited, POLLIN);
        // Without a process descriptor the exit is looked for every 10 ms.
        const long long wait = (!status && !exited.open()) ? std::min<long long>(left.count(), 10) : left.count();
        const int ready = ::poll(watched, count, static_cast<int>(std::min<long long>(wait, 60'000)));
        if (ready < 0 && errno != EINTR) throw core::StateError(std::string("poll: ") + std::strerror(errno));
        for (nfds_t i = 0; i < count; ++i) {
            const pollfd& item = watched[i];
            if (item.revents == 0) continue;
            if (item.fd == input.write.get()) {
                const ssize_t put = ::write(item.fd, request.data() + written, request.size() - written);
                if (put > 0) written += static_cast<std::size_t>(put);
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == request.size()) input.write.close();
            } else if (item.fd == output.read.get()) {
                if (received == finished.output.size()) finished.output.resize(received * 2);
                const ssize_t got = ::read(item.fd, finished.output.data() + received, finished.output.size() - received);
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (got <= 0) {
                    output.read.close();
                } else {
                    received += static_cast<std::size_t>(got);
                    finished.outputTooLarge = received > maxOutputBytes;
                }
            } else if (item.fd == errors.read.get()) {
                const ssize_t got = ::read(item.fd, discarded, sizeof discarded);
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (got <= 0) errors.read.close();
            }
        }
        if (!status) {
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) == pid) status = raw;
        }
    }
    finished.output.resize(received);
    if (!status || output.read.open() || errors.read.open() || finished.outputTooLarge) {
        // Past the limit (or flooding): the backend is stopped, its answer is
        // void. A backend already reaped is never signalled: its pid may be
        // another process's by now.
        if (!status) {
            ::kill(pid, SIGKILL);
            int raw = 0;
            while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
        }
        finished.exitCode = -1;
        return finished;
    }
    finished.exitCode = exitCodeOf(*status);
    return finished;
}

} // namespace

LocalBackendProgram localBackendIn(const fs::path& etaxFolder) {
    LocalBackendProgram backend;
    backend.program = etaxFolder / "bin" / "integrated_backend";
    backend.arguments = {"--one-request"};
    backend.workingFolder = etaxFolder;
    return backend;
}

LocalBackendProgram installedLocalBackend() {
    std::error_code error;
    const fs::path executable = fs::canonical("/proc/self/exe", error);
    if (error) throw core::StateError("the running executable cannot be found");
    return localBackendIn(executable.parent_path() / "etax");
}

std::string callLocalBackendText(const LocalBackendProgram& backend, const std::string& requestText) {
    if (!backend.program.is_absolute()) throw core::ArgumentError("The local backend needs an absolute path");
    std::error_code error;
    if (!fs::exists(backend.program, error)) {
        return core::compactJson(failedAnswer(tr("Componente local não encontrado. Abra a pasta completa do aplicativo.")));
    }
    Finished finished = run(backend, requestText);
    if (!core::isValidUtf8(finished.output)) throw core::FormatException("The local backend's output is not UTF-8");
    if (finished.exitCode != 0 && finished.exitCode != 2) {
        return core::compactJson(failedAnswer(tr("Componente local interrompido; confira o estado antes de repetir.")));
    }
    return std::move(finished.output);
}

namespace {

// The content of a string value written without escapes, taken from the
// output it lies in: the output's own memory becomes the text, moved, not
// copied (a protected draft is hundreds of KB).
std::optional<std::string> takePlainText(std::string& output, std::string_view value) {
    if (value.size() < 2 || value.find('\\') != std::string_view::npos) return std::nullopt;
    const std::size_t from = static_cast<std::size_t>(value.data() - output.data()) + 1;
    output.resize(from + value.size() - 2);
    output.erase(0, from);
    return std::move(output);
}

// `owner`, when given, holds the output and may be consumed by its answer.
core::Json readAnswer(std::string_view output, std::string* owner) {
    // Most answers are "ok" and a result of texts (a protected draft, an
    // operation's id and state): read so without a parser's pass over a
    // long text. Any other answer is read whole.
    if (const auto members = core::scanJsonObject(output)) {
        const core::JsonMember* ok = core::findMember(*members, "ok");
        const core::JsonMember* result = core::findMember(*members, "result");
        const auto fields = result ? core::scanJsonObject(result->value) : std::nullopt;
        if (members->size() == 2 && ok && ok->value == "true" && fields) {
            core::Json texts = core::Json::object();
            for (const core::JsonMember& field : *fields) {
                // Only the one text of a result may take the output: every
                // value read before it lies in the output too.
                std::optional<std::string> text = owner && fields->size() == 1 && field.value.front() == '"'
                                                      ? takePlainText(*owner, field.value)
                                                      : std::nullopt;
                if (!text) text = core::jsonStringValue(field.value);
                if (!text) break;
                texts[field.key] = std::move(*text);
            }
            if (texts.size() == fields->size()) {
                core::Json answer = core::Json::object();
                for (const core::JsonMember& member : *members) {
                    if (&member == ok) answer["ok"] = true;
                    else answer["result"] = std::move(texts);
                }
                return answer;
            }
        }
    }
    core::Json answer;
    try {
        answer = core::parseJson(output);
    } catch (const std::exception&) {
        answer = nullptr;
    }
    if (!answer.is_object()) return failedAnswer(tr("Resposta local inválida; nenhuma transmissão foi realizada."));
    return answer;
}

} // namespace

core::Json readLocalBackendAnswer(std::string_view output) { return readAnswer(output, nullptr); }

core::Json takeLocalBackendAnswer(std::string output) {
    const std::string_view text = output;
    return readAnswer(text, &output);
}

core::Json callLocalBackend(const LocalBackendProgram& backend, const core::Json& request) {
    return takeLocalBackendAnswer(callLocalBackendText(backend, core::compactJson(request)));
}

} // namespace app
