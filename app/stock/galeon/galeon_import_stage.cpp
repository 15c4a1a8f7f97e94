/*
 * Copies a chosen document into a fresh folder and returns the stage record that later reads and
 * the disposal work from. Staging checks the size, makes the imports folder, purges old stages,
 * copies, and compares the size on disk with the bytes copied; a failure during or after the copy
 * deletes the new folder. After success the folder is the caller's to end with
 * disposeGaleonImportStage, and one never disposed is left to the purge of a later staging.
 * Folders are tested with isRealFolder before they are deleted, so a link is not followed into
 * another place.
 */
#include "stock/galeon/galeon_import_stage.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

namespace nurv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr auto kStageAge = std::chrono::hours(24 * 7);

// Asks about the entry itself, not what it points to: a link to a folder gives false, as do a
// missing path and one whose status cannot be read.
bool isRealFolder(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_directory(status);
}

// Runs while another exception is being handled, so its own file errors are dropped and the first
// error stays the one reported.
void removeFolderQuietly(const fs::path& folder) {
    std::error_code error;
    if (isRealFolder(folder)) fs::remove_all(folder, error);
}

// The copy into the stage; the count of bytes copied.
std::int64_t copyIntoStage(const fs::path& source, const fs::path& target, const GaleonStagePlace& place) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw AppError("Cannot open the Galeon document for reading: " + source.string());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw AppError("Cannot create the Galeon stage file: " + target.string());
    std::vector<char> buffer(kCopyChunk);
    std::int64_t copied = 0;
    // The last short read ends the stream but still leaves bytes in gcount, so they are written
    // before the condition is tested again. A file of 150,000 bytes goes as 65,536, 65,536 and
    // 18,928.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        copied += got;
        // The source may have grown since its size was checked. Testing before the write keeps the
        // staged file within the limit: 20,971,520 bytes pass, one more throws.
        if (copied > kGaleonDocumentLimit) throw GaleonDocumentTooLargeError(copied, kGaleonDocumentLimit);
        out.write(buffer.data(), got);
        if (!out) throw AppError("Cannot write the Galeon stage file: " + target.string());
        if (place.onChunkCopied) place.onChunkCopied(copied);
    }
    if (in.bad()) throw AppError("Cannot read the Galeon document: " + source.string());
    // Pushes out what the stream still buffers, so a full disk shows as a failed write here.
    out.flush();
    if (!out) throw AppError("Cannot write the Galeon stage file: " + target.string());
    out.close();
    return copied;
}

}  // namespace

fs::path galeonImportsFolder(const GaleonStagePlace& place) {
    const fs::path root =
        place.temporaryFolder.empty() ? fs::path(QDir::tempPath().toStdString()) : place.temporaryFolder;
    return root / kGaleonImportsFolder;
}

QCoro::Task<GaleonImportStage> stageGaleonDocument(std::string displayName, std::string sourcePath,
                                                   GaleonStagePlace place) {
    const fs::path source(sourcePath);
    // Throws a file-system error for a missing source, before any folder is made.
    const std::int64_t length = static_cast<std::int64_t>(fs::file_size(source));
    if (length < 1) throw GaleonDocumentEmptyError();
    if (length > kGaleonDocumentLimit) throw GaleonDocumentTooLargeError(length, kGaleonDocumentLimit);
    const fs::path imports = galeonImportsFolder(place);
    fs::create_directories(imports);
    // Stages are made and purged only in a real folder, never through a
    // link someone put in the shared temporary folder.
    if (!isRealFolder(imports)) throw StateError("Папка для документов импорта недоступна");
    purgeOldGaleonStages(imports, place.clock != nullptr ? *place.clock : Clock::system());
    // The X's are replaced by a unique ending, so two stagings do not share a folder. The name
    // must begin with the prefix the purge looks for, or abandoned stages would stay forever.
    QTemporaryDir made(QString::fromStdString((imports / kGaleonStagePrefix).string()) + QStringLiteral("XXXXXX"));
    if (!made.isValid()) throw AppError("Cannot create the Galeon stage folder: " + made.errorString().toStdString());
    // From here the QTemporaryDir no longer deletes the folder when it goes out of scope; the
    // catch block below or the later disposal has to.
    made.setAutoRemove(false);
    const fs::path folder(made.path().toStdString());
    const fs::path staged = folder / kGaleonStagedFile;
    try {
        const std::int64_t copied = copyIntoStage(source, staged, place);
        // The source had bytes at the first check but may have been emptied before the copy.
        if (copied == 0) throw GaleonDocumentEmptyError();
        const std::int64_t persisted = static_cast<std::int64_t>(fs::file_size(staged));
        if (persisted != copied)
            throw StateError("Incomplete Galeon stage: copied " + std::to_string(copied) + " bytes, persisted " +
                             std::to_string(persisted));
        GaleonImportStage stage;
        stage.folder = folder;
        stage.stagedFile = staged;
        stage.displayName = displayName.empty() ? source.filename().string() : displayName;
        stage.length = persisted;
        co_return stage;
    } catch (...) {
        removeFolderQuietly(folder);
        throw;
    }
}

std::unique_ptr<QFile> openGaleonStageForReading(const GaleonImportStage& stage) {
    if (stage.disposed) throw StateError("Galeon import stage has already been disposed");
    auto file = std::make_unique<QFile>(QString::fromStdString(stage.stagedFile.string()));
    if (!file->open(QIODevice::ReadOnly))
        throw AppError("Cannot open the Galeon stage file: " + file->errorString().toStdString());
    return file;
}

void disposeGaleonImportStage(GaleonImportStage& stage) {
    if (stage.disposed) return;
    // A failed deletion throws before the flag is set, so the disposal can be tried again. A
    // folder that is already gone is just marked.
    if (isRealFolder(stage.folder)) fs::remove_all(stage.folder);
    stage.disposed = true;
}

void purgeOldGaleonStages(const fs::path& importsFolder, const Clock& clock) {
    if (!isRealFolder(importsFolder)) return;
    // The clock's microseconds become a system_clock time, and the folder times are converted to
    // the same scale below. With now at noon on the 10th the cutoff is noon on the 3rd, and a
    // folder changed exactly then is deleted.
    const auto cutoff =
        std::chrono::system_clock::time_point(std::chrono::microseconds(clock.now().microsSinceEpoch())) - kStageAge;
    std::error_code error;
    fs::directory_iterator entries(importsFolder, error);
    if (error) return;
    // A failing step of the listing ends the purge quietly.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) return;
        const fs::directory_entry& entry = *entries;
        const fs::path path = entry.path();
        if (path.filename().string().rfind(kGaleonStagePrefix, 0) != 0) continue;
        if (!isRealFolder(path)) continue;
        std::error_code entryError;
        // Errors of one entry have their own code, so a folder whose time cannot be read is
        // skipped and the listing goes on.
        const fs::file_time_type changed = fs::last_write_time(path, entryError);
        if (entryError) continue;
        const auto changedAt = std::chrono::file_clock::to_sys(changed);
        if (changedAt > cutoff) continue;
        // A folder that cannot be deleted now is left for a later purge.
        fs::remove_all(path, entryError);
    }
}

}  // namespace nurv
