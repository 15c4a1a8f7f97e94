#pragma once
// Reads a database file with the sqlite3 program, so that tests check what
// was committed to disk rather than what one connection sees.

#include "support/child_process.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {

// The output lines of `sqlite3 <file> <sql>`.
inline std::vector<std::string> sqlite3Lines(const std::filesystem::path& file, const std::string& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QString::fromStdString(file.string()), QString::fromStdString(sql)});
    EXPECT_TRUE(waitUntilEnded(process));
    std::vector<std::string> lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

}  // namespace nurv::testing
