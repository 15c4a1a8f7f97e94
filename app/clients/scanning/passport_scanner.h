#pragma once
// The document scanner of the point's computer, as the client screens use
// it: one call scans one sheet into a JPEG file and answers its path, or
// nothing when the operator cancelled. Failures carry a message ready for
// the operator.

#include "core/base/errors.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// A scan that failed; the text is the operator's message alone.
class ScanFailure : public AppError {
public:
    using AppError::AppError;
};

class PassportScanner {
public:
    virtual ~PassportScanner() = default;
    // The scanned file, or nothing when no image was taken. Throws
    // ScanFailure.
    virtual QCoro::Task<std::optional<std::string>> scanDocument() = 0;
};

// Turns the computer's scanner into the one the client screens use (the
// application adds the passport auto-crop); empty: the scanner as it is.
using PassportScannerDecorator = std::function<std::unique_ptr<PassportScanner>(PassportScanner&)>;

}  // namespace nurv
