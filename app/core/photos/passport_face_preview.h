#pragma once
// The offline face preview cut out of a passport scan, and the rotation of a
// photo by quarter turns. Both run as worker pool jobs; the job bodies are
// pure functions of their payload.

#include "core/async/background_worker_pool.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

class QImage;

namespace nurv {

inline constexpr char kFacePreviewJobKeyPrefix[] = "client-face-preview:";
inline constexpr char kImageRotateJobKind[] = "image-rotate";
inline constexpr double kLeastFaceSkinShare = 0.018;
inline constexpr int kFacePreviewSide = 320;
inline constexpr int kFacePreviewJpegQuality = 86;
inline constexpr int kRotatedPhotoJpegQuality = 92;
inline constexpr int kSkinAnalysisMaxWidth = 240;
inline constexpr char kUnreadablePhotoText[] = "Не удалось прочитать фото";

// A page is landscape when its width is more than 1.15 times its height.
bool isLandscapePage(int width, int height);

// The share (0..1) of skin-like pixels in the page's photo area, sampled on
// every second row and column of a copy at most 240 pixels wide.
double skinToneShare(const QImage& image);

struct FaceCropRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FaceCropRect&) const = default;
};

// The square where a passport page holds its photo, kept inside the page.
FaceCropRect passportFaceCropRect(int width, int height);

// Job body: {"bytes"} → {"bytes": JPEG of the face} or null. Null, never an
// error, for data that is no picture, too large, or shows no face area.
Json cropPassportFacePreview(const Json& payload);

// Job body: {"bytes", "quarterTurns"} → the upright image turned by the
// quarter turns (modulo 4) as JPEG of quality 92, as a binary value.
// FormatError "Не удалось прочитать фото" for bytes that are no image.
Json rotateImageJob(const Json& payload);

// The face preview of a photo set: none at once for no bytes, else the job
// keyed "client-face-preview:" + `key` (a running job of that key is joined).
QCoro::Task<std::optional<std::string>> requestPassportFacePreview(std::string imageBytes, std::string key,
                                                                   BackgroundWorkerPool* pool = nullptr);

// The photo turned by the quarter turns, as JPEG; every request is its own job.
QCoro::Task<std::string> rotateImageOnWorker(std::string imageBytes, int quarterTurns,
                                             BackgroundWorkerPool* pool = nullptr);

}  // namespace nurv
