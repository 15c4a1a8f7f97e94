#pragma once
// The process switched to a decimal-comma locale for one test, as a Russian
// desktop leaves it: the environment says LANG=ru_RU.UTF-8, and the running
// QApplication (the test main's) took the C locale from it with
// setlocale(LC_ALL, "") and its default QLocale from the same variable. The
// locale is compiled into the test's folder with localedef, so the machine
// need not have it installed.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

class ScopedCommaLocale {
public:
    explicit ScopedCommaLocale(const std::filesystem::path& folder) : previous_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : kVariables) saved_.push_back(savedVariable(name));
        const std::filesystem::path locales = folder / "locales";
        std::filesystem::create_directories(locales);
        const std::string build =
            "localedef -i ru_RU -f UTF-8 '" + (locales / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0) return;
        qputenv("LOCPATH", QByteArray::fromStdString(locales.string()));
        qunsetenv("LC_ALL");
        qunsetenv("LC_NUMERIC");
        qputenv("LANG", "ru_RU.UTF-8");
        // What the application does at its start with that environment.
        active_ = std::setlocale(LC_ALL, "") != nullptr;
        QLocale::setDefault(QLocale(QString::fromLocal8Bit(qgetenv("LANG"))));
    }
    ~ScopedCommaLocale() {
        QLocale::setDefault(previousQt_);
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                qputenv(kVariables[i], *saved_[i]);
            } else {
                qunsetenv(kVariables[i]);
            }
        }
        std::setlocale(LC_ALL, previous_.c_str());
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // The locale is on: printf and the default QLocale both write 1.5 as
    // "1,50", so a test under it can show a locale-dependent money text.
    bool active() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 1.5);
        return active_ && std::string(text) == "1,50" && QLocale().toString(1.5, 'f', 2) == QStringLiteral("1,50");
    }

private:
    static constexpr const char* kVariables[] = {"LOCPATH", "LC_ALL", "LC_NUMERIC", "LANG"};

    static std::optional<QByteArray> savedVariable(const char* name) {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    }

    std::string previous_;
    QLocale previousQt_;
    std::vector<std::optional<QByteArray>> saved_;
    bool active_ = false;
};

}  // namespace nurv::testing
