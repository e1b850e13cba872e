#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/home/home_books.h"
#include "app/store/ui/latest_work.h"

namespace app {

// The opening of the data: its stages on a worker (a retry supersedes an
// opening still running), whether one is under way, when its result
// arrived, and the program files that could not be read at start.
class HomeOpening {
public:
    // Opens from the first stage on a worker; arrived gets the newest
    // opening's result on the UI thread.
    void start(std::function<void(OpeningResult)> arrived);
    // An opening asked for again from the start: loading until it ends.
    void beginReopening() { loading_ = true; }
    void finished() { loading_ = false; }
    bool loading() const { return loading_; }
    // When the last opening's result arrived (to time its first paint).
    std::chrono::steady_clock::time_point arrivedAt() const { return arrivedAt_; }

    // Program files that could not be read at start; the opening says so.
    // Asked for when the data has opened: some may still be being read.
    void setUnreadableFiles(std::function<std::vector<std::string>()> files) { unreadableFiles_ = std::move(files); }
    // What the user is told of them; none when every file was read.
    std::optional<std::string> unreadableNotice() const;

private:
    LatestWork work_;
    bool loading_ = true;
    std::chrono::steady_clock::time_point arrivedAt_;
    std::function<std::vector<std::string>()> unreadableFiles_;
};

} // namespace app
