/*
 * Reads ZIP archives back from memory and runs outside programs for the export tests. Reading goes
 * in two passes: libzip lists the entries with their bytes and Unix mode, then the raw central
 * directory supplies the DOS time and date, matched to the entries by order. Program runs report
 * failure as an empty optional, and the office conversion builds on that to decide on its second
 * attempt.
 */
#include "reports_test_support.h"

#include "support/child_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <zip.h>

#include <iostream>
#include <stdexcept>

namespace nurv::testing {

std::vector<ZipEntryInfo> readZipEntries(const QByteArray& archive) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from archive, which must stay
    // alive until zip_close.
    zip_source_t* source =
        zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (source == nullptr) throw std::runtime_error("no source");
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open zip_close releases it.
        zip_source_free(source);
        throw std::runtime_error(std::string("not a ZIP archive: ") + zip_error_strerror(&error));
    }
    std::vector<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        ZipEntryInfo entry;
        entry.name = stat.name;
        entry.method = stat.comp_method;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // The Unix mode sits in the upper 16 bits: 0x81A40000 gives 0x81A4, octal 100644, a
        // regular file with mode 644.
        entry.externalMode = attributes >> 16;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        entry.bytes.resize(static_cast<qsizetype>(stat.size));
        if (stat.size > 0) zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_close(zip);
    // The DOS fields straight from the central directory.
    const QByteArray signature("PK\x01\x02", 4);
    qsizetype at = archive.indexOf(signature);
    for (ZipEntryInfo& entry : entries) {
        if (at < 0) break;
        // Reads two bytes, low one first: 0x21 0x5A gives 0x5A21. The casts to unsigned char keep
        // a byte above 0x7F from being sign-extended into the upper bits.
        const auto u16 = [&](qsizetype offset) {
            return static_cast<unsigned>(static_cast<unsigned char>(archive[at + offset])) |
                   (static_cast<unsigned>(static_cast<unsigned char>(archive[at + offset + 1])) << 8);
        };
        // In a central directory record the modification time is at offset 12 and the date at 14,
        // counted from the signature.
        entry.dosTime = u16(12);
        entry.dosDate = u16(14);
        at = archive.indexOf(signature, at + 4);
    }
    return entries;
}

std::string zipEntryText(const std::vector<ZipEntryInfo>& entries, const std::string& name) {
    for (const ZipEntryInfo& entry : entries)
        if (entry.name == name) return entry.bytes.toStdString();
    return {};
}

std::string systemPython() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? std::string("/usr/bin/python3")
                                                                 : std::string("python3");
}

bool programInstalled(const std::string& program) {
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

std::optional<std::string> runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    process.start(QString::fromStdString(program), list);
    if (!waitUntilStarted(process) || !waitUntilEnded(process)) return std::nullopt;
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::cerr << program << " ended with " << process.exitCode() << ": "
                  << process.readAllStandardError().toStdString() << "\n";
        return std::nullopt;
    }
    return process.readAllStandardOutput().toStdString();
}

std::optional<std::string> runOfficeConversion(const std::string& profileFolder,
                                               const std::vector<std::string>& arguments) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The attempt number makes the folders differ: profile "/tmp/p" gives "/tmp/p-0", then
        // "/tmp/p-1", so the retry does not meet what the first start left behind.
        std::vector<std::string> all{"-env:UserInstallation=file://" + profileFolder + "-" + std::to_string(attempt),
                                     "--headless"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        if (std::optional<std::string> out = runProgram("soffice", all)) return out;
    }
    return std::nullopt;
}

}  // namespace nurv::testing
