#pragma once
// Shared by the export tests: reading a ZIP archive's entries back, and
// running a checking program when it is installed.

#include <QByteArray>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

struct ZipEntryInfo {
    std::string name;
    QByteArray bytes;
    int method = 0;             // 8: deflate
    unsigned externalMode = 0;  // the Unix mode in the external attributes
    unsigned dosTime = 0;
    unsigned dosDate = 0;
};

// The archive's entries in order; throws when it does not read.
std::vector<ZipEntryInfo> readZipEntries(const QByteArray& archive);

// The text of one entry; empty when it is missing.
std::string zipEntryText(const std::vector<ZipEntryInfo>& entries, const std::string& name);

// The system's Python, for which the setup installs python3-openpyxl (a
// Python of the user's own earlier on the PATH may lack it).
std::string systemPython();

// Whether a program is on the PATH.
bool programInstalled(const std::string& program);

// Runs a program with arguments until it ends; the standard output, or
// nothing when it failed to start or ended with an error.
std::optional<std::string> runProgram(const std::string& program, const std::vector<std::string>& arguments);

// LibreOffice headless over a profile folder of its own with the given
// conversion arguments. A headless start that fails on a profile it is still
// creating is tried once more over a fresh profile; each failure's exit code
// and error output are printed.
std::optional<std::string> runOfficeConversion(const std::string& profileFolder,
                                               const std::vector<std::string>& arguments);

}  // namespace nurv::testing
