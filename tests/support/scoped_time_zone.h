#pragma once
// The desk's time zone for one scope of a test (TZ and tzset), the zone
// before it put back when the scope ends.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace nurv::testing {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* before = std::getenv("TZ"); before != nullptr) before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (before_) {
            setenv("TZ", before_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace nurv::testing
