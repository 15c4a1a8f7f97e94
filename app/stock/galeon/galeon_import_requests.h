#pragma once
// The two multipart requests of the supplier document import: the preview
// (the staged document rated against the point's stock) and the apply (the
// corrected plan posted as one receipt). Both stream the staged file, have
// no retries and no offline window, and allow 90 s up to the answer's head
// and 90 s for its body.

#include "core/base/json.h"
#include "stock/galeon/galeon_import_records.h"
#include "stock/galeon/galeon_import_stage.h"

#include <QCoroTask>

#include <string>
#include <utility>
#include <vector>

namespace nurv {

class ApiClient;

inline constexpr const char* kGaleonPreviewPath = "/api/stock/galeon-imports/preview";
inline constexpr const char* kGaleonApplyPath = "/api/stock/galeon-imports/apply";
inline constexpr const char* kGaleonDefaultFileName = "galeon-document.xlsx";
inline constexpr int kGaleonRequestSeconds = 90;

using MultipartTextFields = std::vector<std::pair<std::string, std::string>>;

// A new random version 4 UUID, lower-case with dashes.
std::string newGaleonIdempotencyKey();

// The decoded answer object; argument errors on an empty stage or token
// before anything is sent; the request layer's errors otherwise.
QCoro::Task<Json> postGaleonImportMultipart(ApiClient* api, std::string path, std::string accessToken,
                                            GaleonImportStage stage, MultipartTextFields fields);

QCoro::Task<GaleonImportPreview> requestGaleonImportPreview(ApiClient* api, std::string accessToken,
                                                            GaleonImportStage stage, std::string pointServerId);

QCoro::Task<GaleonImportApplyResult> requestGaleonImportApply(ApiClient* api, std::string accessToken,
                                                              std::vector<StockImportLineDecision> decisions,
                                                              GaleonImportStage stage, std::string idempotencyKey,
                                                              std::string pointServerId, std::string previewHash);

}  // namespace nurv
