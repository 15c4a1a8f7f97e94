#pragma once
// The command tests' fixture files, copied beside the test executable, and
// the digest oracle run over a JSON document.

#include "core/base/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <string>

namespace nurv::testing {

inline QString commandFixturePath(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fixtures/") + relative);
}

inline Json readCommandFixture(const QString& relative) {
    QFile file(commandFixturePath(relative));
    if (!file.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(file.readAll().toStdString());
}

// A copy of a document with members set (JSON pointer to value) and
// removed (JSON pointers), as a fixture case lists them.
inline Json applyFixtureEdits(const Json& base, const Json& edits) {
    if (const Json* replacement = findMember(edits, "replace")) return *replacement;
    Json document = base;
    if (const Json* set = findMember(edits, "set")) {
        for (auto it = set->begin(); it != set->end(); ++it) document[Json::json_pointer(it.key())] = it.value();
    }
    if (const Json* remove = findMember(edits, "remove")) {
        for (const Json& pointer : *remove) {
            const Json::json_pointer path(pointer.get<std::string>());
            document.at(path.parent_pointer()).erase(path.back());
        }
    }
    return document;
}

// The oracle's SHA-256 of the sorted compact JSON of a document, or "" when
// it failed.
inline std::string oracleCanonicalSha256(const Json& document) {
    QProcess process;
    const QString oracle = QDir(QCoreApplication::applicationDirPath()).filePath("canonical_sha256_oracle.py");
    process.start(QStringLiteral("python3"), {oracle});
    process.write(QByteArray::fromStdString(document.dump()));
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace nurv::testing
