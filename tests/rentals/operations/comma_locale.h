#pragma once
// The process switched to a decimal-comma locale for one test, as a Russian
// desktop leaves it: QApplication calls setlocale(LC_ALL, "") and the
// environment says LANG=ru_RU.UTF-8. The locale is compiled into the test's
// folder with localedef, so the machine need not have it installed.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nurv::testing {

class ScopedCommaLocale {
public:
    explicit ScopedCommaLocale(const std::filesystem::path& folder) : previous_(std::setlocale(LC_ALL, nullptr)) {
        const std::filesystem::path locales = folder / "locales";
        std::filesystem::create_directories(locales);
        const std::string build =
            "localedef -i ru_RU -f UTF-8 '" + (locales / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0) return;
        ::setenv("LOCPATH", locales.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    }
    ~ScopedCommaLocale() {
        std::setlocale(LC_ALL, previous_.c_str());
        ::unsetenv("LOCPATH");
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // The locale is on and printf writes 1.5 as "1,50": a test under it can
    // show a locale-dependent money text.
    bool active() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 1.5);
        return active_ && std::string(text) == "1,50";
    }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace nurv::testing
