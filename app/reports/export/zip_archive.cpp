#include "reports/export/zip_archive.h"

#include <stdexcept>

#include <zip.h>

#include <cstdio>
#include <memory>

namespace nurv {

namespace {

struct ZipErrorText {
    zip_error_t error;
    ZipErrorText() { zip_error_init(&error); }
    ~ZipErrorText() { zip_error_fini(&error); }
    std::string text() { return zip_error_strerror(&error); }
};

[[noreturn]] void failZip(const std::string& what, const std::string& detail) {
    throw std::runtime_error("ZIP archive: " + what + ": " + detail);
}

// The DOS time and date fields of a local moment (two-second steps; years
// before 1980 are written as 1980).
std::pair<zip_uint16_t, zip_uint16_t> dosTimeAndDate(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    const int year = fields.year < 1980 ? 1980 : (fields.year > 2107 ? 2107 : fields.year);
    const auto time = static_cast<zip_uint16_t>((fields.hour << 11) | (fields.minute << 5) | (fields.second / 2));
    const auto date = static_cast<zip_uint16_t>(((year - 1980) << 9) | (fields.month << 5) | fields.day);
    return {time, date};
}

}  // namespace

QByteArray buildDeflatedZipArchive(const std::vector<ZipEntry>& entries, const Instant& modifiedAt) {
    ZipErrorText error;
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error.error);
    if (memory == nullptr) failZip("buffer", error.text());
    // The archive releases its source on close; the extra reference keeps
    // the written bytes readable afterwards.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> held(memory, &zip_source_free);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error.error);
    if (archive == nullptr) failZip("open", error.text());
    zip_source_keep(memory);

    const auto [dosTime, dosDate] = dosTimeAndDate(modifiedAt);
    for (const ZipEntry& entry : entries) {
        zip_source_t* data =
            zip_source_buffer(archive, entry.bytes.data(), static_cast<zip_uint64_t>(entry.bytes.size()), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (data != nullptr) zip_source_free(data);
            const std::string detail = zip_strerror(archive);
            zip_discard(archive);
            failZip("add " + entry.name, detail);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        const bool set = zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, kZipDeflateLevel) == 0 &&
                         zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) == 0 &&
                         zip_file_set_dostime(archive, at, dosTime, dosDate, 0) == 0;
        if (!set) {
            const std::string detail = zip_strerror(archive);
            zip_discard(archive);
            failZip("entry " + entry.name, detail);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string detail = zip_strerror(archive);
        zip_discard(archive);
        failZip("close", detail);
    }

    if (zip_source_open(memory) != 0) failZip("read", zip_error_strerror(zip_source_error(memory)));
    QByteArray bytes;
    zip_source_seek(memory, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(memory);
    zip_source_seek(memory, 0, SEEK_SET);
    if (size > 0) {
        bytes.resize(static_cast<qsizetype>(size));
        const zip_int64_t read = zip_source_read(memory, bytes.data(), static_cast<zip_uint64_t>(size));
        if (read != size) {
            zip_source_close(memory);
            failZip("read", "short read");
        }
    }
    zip_source_close(memory);
    return bytes;
}

}  // namespace nurv
