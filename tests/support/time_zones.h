#pragma once

// The zones the rules about local days must hold in: the books' own, one
// behind UTC (with daylight saving in its past), and one fourteen hours
// ahead, where a UTC instant is often already the next day.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tests {

inline constexpr const char* kTestZones[] = {"Asia/Tokyo", "America/Sao_Paulo", "Pacific/Kiritimati"};

// The process's zone while it lives, then the one before.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* now = std::getenv("TZ")) previous_ = now;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> previous_;
};

} // namespace tests
