// The local tax backend's empty start, one round trip (process start,
// protect_state of a 200 KB draft, answer) and one save of that draft (protect, verify, the
// durable commit and the mirror), against a bare start of /bin/true through
// the same runner, and the save also against the durable write floor of its
// text: the ratios are what to read.
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_platform_native.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
    Folders() : base(fs::temp_directory_path() / ("vault-bench-" + core::newRandomId())) {
        fs::create_directories(base / "data");
        fs::create_directories(base / "state");
        setenv("XDG_STATE_HOME", (base / "state").c_str(), 1);
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    fs::path base;
};

// Processor time of this process and of the children it waited for: on a
// loaded machine the wall time is mostly waiting for a core, and the
// backend's own work shows only here.
double processorMs() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage {};
        ::getrusage(who, &usage);
        total += usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
                 usage.ru_stime.tv_usec / 1e3;
    }
    return total;
}

// Reported as "cpu_ms": processor time per iteration, the backend's included.
class ProcessorTime {
public:
    explicit ProcessorTime(benchmark::State& state) : state_(state), start_(processorMs()) {}
    ~ProcessorTime() {
        if (state_.iterations() > 0) {
            state_.counters["cpu_ms"] = (processorMs() - start_) / static_cast<double>(state_.iterations());
        }
    }

private:
    benchmark::State& state_;
    double start_;
};

app::LocalBackendProgram backend() {
    app::LocalBackendProgram program;
    program.program = ETAX_BACKEND_PROGRAM;
    program.arguments = {"--one-request"};
    program.workingFolder = fs::path(ETAX_BACKEND_PROGRAM).parent_path();
    return program;
}

// About 200 KB of JSON: a draft with many receipts.
core::Json bigDraft() {
    core::Json draft = core::Json::object();
    draft["input"]["year"] = 2026;
    draft["input"]["identity"]["name"] = "Ana Souza";
    core::Json receipts = core::Json::array();
    while (core::compactJson(receipts).size() < 200 * 1024) {
        core::Json row = core::Json::object();
        row["id"] = "R" + std::to_string(receipts.size());
        row["provider"] = "Clínica São Paulo 東京医院";
        row["patient"] = "Ana Souza";
        row["paid"] = 12345 + static_cast<std::int64_t>(receipts.size());
        receipts.push_back(row);
    }
    draft["input"]["extra"]["medical"]["receipts"] = receipts;
    return draft;
}

void BareProcessStart(benchmark::State& state) {
    app::LocalBackendProgram bare;
    bare.program = "/bin/true";
    bare.workingFolder = "/";
    const core::Json request = core::Json::object();
    const ProcessorTime processor(state);
    for (auto _ : state) benchmark::DoNotOptimize(app::callLocalBackend(bare, request));
}

// The backend's own start and end: an empty request, refused at once.
void EmptyBackendStart(benchmark::State& state) {
    const Folders folders;
    const ProcessorTime processor(state);
    for (auto _ : state) benchmark::DoNotOptimize(app::callLocalBackendText(backend(), ""));
}

void BackendRoundTrip(benchmark::State& state) {
    const Folders folders;
    core::Json request = core::Json::object();
    request["action"] = "protect_state";
    request["context"] = "declaration:2026:" + (folders.base / "data").string();
    request["state"] = bigDraft();
    const ProcessorTime processor(state);
    for (auto _ : state) {
        const core::Json answer = app::callLocalBackend(backend(), request);
        if (answer["ok"] != true) state.SkipWithError("the backend refused");
    }
}

// The least a durable replacement of the saved text can cost on this disk:
// a new file written and flushed, renamed onto the old one, the folder
// flushed. A save's time against it shows what the save adds to the disk's
// own waits.
void DurableWriteFloor(benchmark::State& state) {
    const Folders folders;
    core::Json request = core::Json::object();
    request["action"] = "protect_state";
    request["context"] = "declaration:2026:" + (folders.base / "data").string();
    request["state"] = bigDraft();
    const core::Json answer = app::callLocalBackend(backend(), request);
    const std::string bytes = answer["result"]["protected"].get<std::string>();
    const fs::path folder = folders.base / "data";
    const fs::path target = folder / "declaracao-2026.dpapi";
    const fs::path temporary = folder / "declaracao-2026.dpapi.tmp";
    const ProcessorTime processor(state);
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
        }
        const bool flushed = fd >= 0 && done == bytes.size() && ::fdatasync(fd) == 0;
        if (fd >= 0) ::close(fd);
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool renamed = flushed && ::rename(temporary.c_str(), target.c_str()) == 0 && folderFd >= 0 &&
                             ::fsync(folderFd) == 0;
        if (folderFd >= 0) ::close(folderFd);
        if (!renamed) state.SkipWithError("the durable write failed");
    }
}

void PersistDraft(benchmark::State& state) {
    const Folders folders;
    app::Ledger ledger(folders.base / "data");
    app::FiscalVault vault;
    const app::EtaxAccess access(vault, backend());
    app::DeclarationDrafts drafts(ledger, 2026, access);
    drafts.open();
    core::Json draft = bigDraft();
    std::int64_t round = 0;
    const ProcessorTime processor(state);
    for (auto _ : state) {
        draft["round"] = ++round; // every save a new draft
        drafts.persist(draft);
    }
}

} // namespace

BENCHMARK(BareProcessStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(EmptyBackendStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BackendRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DurableWriteFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PersistDraft)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
