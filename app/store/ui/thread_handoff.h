#pragma once

#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace app {

// Work handed from one thread to another through Qt (its thread pool, a
// queued call, a future) or GLib (a signal or a promise of GStreamer's
// element) in an order that a ThreadSanitizer build can see. Qt and GLib
// hand it over under locks of their own, which that build cannot see, as
// they are not built with it: what the sender made would look unordered
// with what the receiver does with it. So the sender hands it over under
// the one hand-off lock, which it does see, and the receiver takes that
// lock before it touches any of it. The lock is held only for the handing
// itself, never for the work.

// The sender's side: what this thread made so far is handed over. post,
// run under the lock, gives it to Qt when Qt's own code makes part of it
// (a queued call); whatever is given after this returns goes too.
void handOver(const std::function<void()>& post = {});
// The receiver's side, before it touches what was handed over.
void takeOver();

// Starts job on Qt's thread pool.
void startOnPool(std::function<void()> job);

// Calls fn on receiver's thread, queued; when receiver goes first, fn goes
// with it there, uncalled.
template <class Fn>
void postTo(QObject* receiver, Fn fn) {
    // Taken over first on arrival, and first when it goes uncalled: a
    // destructor's body runs before its members go. (The moved-from copies
    // on the sender's side take the lock for nothing.)
    struct Handed {
        Fn fn;
        explicit Handed(Fn f) : fn(std::move(f)) {}
        Handed(Handed&&) = default;
        ~Handed() { takeOver(); }
        void operator()() {
            takeOver();
            fn();
        }
    };
    Handed handed(std::move(fn));
    handOver([&] { QMetaObject::invokeMethod(receiver, std::move(handed), Qt::QueuedConnection); });
}

} // namespace app
