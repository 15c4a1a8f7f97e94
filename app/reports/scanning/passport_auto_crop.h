#pragma once
// The auto-crop of a flatbed passport scan: the rectangle that holds the
// document is found against the scan's border colour, and a cropped JPEG
// is written beside the scan. The job never fails: whenever it cannot or
// should not crop, it gives back the path it received.

#include "clients/scanning/passport_scanner.h"
#include "core/async/async_completion.h"
#include "core/base/json.h"

#include <QCoroTask>
#include <QImage>
#include <QRgb>

#include <optional>
#include <string>

namespace nurv {

class BackgroundWorkerPool;

inline constexpr char kPassportAutoCropJobKind[] = "passport-auto-crop";
inline constexpr char kPassportAutoCropJobLabel[] = "NURV passport auto-crop";
inline constexpr int kPassportCropJpegQuality = 92;

struct DocumentArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DocumentArea&) const = default;
};

struct BorderBackground {
    double red = 245;
    double green = 245;
    double blue = 245;
};

// The part before the last "." followed by "_passport.jpg"; appended to the
// whole path when it has no "." or only a leading one.
std::string passportCropPath(const std::string& scanPath);

BorderBackground estimateBorderBackground(const QImage& image);
bool isDocumentPixel(QRgb pixel, const BorderBackground& background);
std::optional<DocumentArea> detectDocumentArea(const QImage& image);

// The job body: the cropped file's path, else the input path. The crop is
// written for the owner alone (0600), as the scans folder is private.
std::string autoCropPassportScan(const std::string& scanPath);

// The worker job: the path as a JSON text in, the path to use out.
Json passportAutoCropJob(const Json& payload);

// The path trimmed (nothing when empty), cropped by a job keyed
// "passport-auto-crop:" + path, so a second request for the same scan
// shares the run; the input path when the job cannot run.
QCoro::Task<std::optional<std::string>> requestPassportAutoCrop(std::string scanPath,
                                                                BackgroundWorkerPool* pool = nullptr);

// A scanner whose every scanned file goes through the auto-crop.
class AutoCroppingPassportScanner final : public PassportScanner {
public:
    explicit AutoCroppingPassportScanner(PassportScanner& scanner, BackgroundWorkerPool* pool = nullptr)
        : scanner_(scanner), pool_(pool) {}
    QCoro::Task<std::optional<std::string>> scanDocument() override;

private:
    PassportScanner& scanner_;
    BackgroundWorkerPool* pool_;
};

}  // namespace nurv
