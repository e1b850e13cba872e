#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace bench {

// The longest gap between two turns of the UI thread's event loop, as wall
// time and as the UI thread's own CPU time. On a loaded machine a gap's wall
// time also holds the turns the thread waited for a core; its CPU time is
// the work it did.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        // TOLVEK_STALL_TRACE=MS prints every gap longer than MS on the
        // monotonic clock, to be matched with a profile of the same run.
        if (const char* trace = std::getenv("TOLVEK_STALL_TRACE")) traceNs_ = static_cast<qint64>(std::atof(trace) * 1e6);
        clock_.start();
        lastCpu_ = threadCpuNs();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // The gap up to now is not the program's (a test's own work): leave it out.
    void skipGap() {
        last_ = clock_.nsecsElapsed();
        lastCpu_ = threadCpuNs();
    }
    void beat() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestCpu_ = cpu - lastCpu_;
        }
        longestCpuGap_ = std::max(longestCpuGap_, cpu - lastCpu_);
        if (traceNs_ > 0 && now - last_ > traceNs_) {
            timespec at{};
            clock_gettime(CLOCK_MONOTONIC, &at);
            const double end = static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
            std::fprintf(stderr, "stall %.6f %.6f wall %.1f ms cpu %.1f ms\n", end - static_cast<double>(now - last_) / 1e9,
                         end, static_cast<double>(now - last_) / 1e6, static_cast<double>(cpu - lastCpu_) / 1e6);
        }
        last_ = now;
        lastCpu_ = cpu;
    }
    // The longest gap's wall time.
    double longestMs() {
        beat();
        return static_cast<double>(longest_) / 1e6;
    }
    // The UI thread's CPU time within that longest gap.
    double longestCpuMs() {
        beat();
        return static_cast<double>(longestCpu_) / 1e6;
    }
    // The most CPU time the UI thread spent between two turns, in whichever
    // gap: under load the longest wall gap may be a wait for a core.
    double busiestCpuMs() {
        beat();
        return static_cast<double>(longestCpuGap_) / 1e6;
    }

    // The calling thread's CPU time.
    static qint64 threadCpuNs() {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<qint64>(at.tv_sec) * 1000000000 + at.tv_nsec;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestCpu_ = 0;
    qint64 longestCpuGap_ = 0;
    qint64 traceNs_ = 0;
};

} // namespace bench
