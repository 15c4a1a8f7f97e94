#pragma once
// The staged copy of one supplier document: copied as a stream into a stage
// folder of its own under "nurv-galeon-imports" in the temporary folder,
// bounded at 20 MiB before and while copying, read again for each upload and
// deleted at the end of the run. Stage folders a crashed run left behind go
// after 7 days.

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QFile;

namespace nurv {

class Clock;

inline constexpr std::int64_t kGaleonDocumentLimit = 20971520;
inline constexpr const char* kGaleonImportsFolder = "nurv-galeon-imports";
inline constexpr const char* kGaleonStagePrefix = "nurv-galeon-import-";
inline constexpr const char* kGaleonStagedFile = "document.stage";

struct GaleonImportStage {
    std::filesystem::path folder;
    std::filesystem::path stagedFile;
    std::string displayName;
    std::int64_t length = 0;
    bool disposed = false;
};

// Where stages are made and the clock of the purge.
struct GaleonStagePlace {
    // The system's temporary folder when empty.
    std::filesystem::path temporaryFolder;
    const Clock* clock = nullptr;  // the system clock when none
    // Told the running count after every copied chunk.
    std::function<void(std::int64_t copied)> onChunkCopied;
};

// The imports folder under the place's temporary folder.
std::filesystem::path galeonImportsFolder(const GaleonStagePlace& place);

// Fails with GaleonDocumentEmptyError, GaleonDocumentTooLargeError, the
// StateError "Incomplete Galeon stage: copied <n> bytes, persisted <p>" or a
// file-system error; a partly written stage folder is deleted first.
QCoro::Task<GaleonImportStage> stageGaleonDocument(std::string displayName, std::string sourcePath,
                                                   GaleonStagePlace place = {});
// A fresh read stream of the staged file; a StateError once disposed.
std::unique_ptr<QFile> openGaleonStageForReading(const GaleonImportStage& stage);
// Deletes the stage folder when it exists and marks the stage disposed; a
// second call does nothing.
void disposeGaleonImportStage(GaleonImportStage& stage);
// Deletes the real folders (never a symlink) directly in `importsFolder`
// named "nurv-galeon-import-*" last changed 7 days or more before now.
void purgeOldGaleonStages(const std::filesystem::path& importsFolder, const Clock& clock);

}  // namespace nurv
