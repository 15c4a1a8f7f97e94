#pragma once
// Reading the navigation tests' fixture files, which sit beside the test
// executable, and asking the fingerprint oracle about one.

#include "core/base/json.h"

#include "support/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <string>
#include <vector>

namespace nurv::testing {

inline QString navigationFixturePath(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fixtures/") + relative);
}

inline std::vector<QString> navigationFixtureFiles(const QString& folder) {
    std::vector<QString> files;
    QDir dir(navigationFixturePath(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        files.push_back(dir.filePath(name));
    }
    return files;
}

inline Json readFixtureJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(file.readAll().toStdString());
}

// The oracle's fingerprint of a document file, or "" when it failed.
inline std::string oracleFingerprint(const QString& path) {
    QProcess process;
    const QString oracle = QDir(QCoreApplication::applicationDirPath()).filePath("layout_fingerprint_oracle.py");
    process.start(QStringLiteral("python3"), {oracle, path});
    if (!testing::waitUntilEnded(process) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace nurv::testing
