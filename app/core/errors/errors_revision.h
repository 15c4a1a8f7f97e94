#pragma once
// A record changed locally since the caller read it: the revision it
// expected is not the one stored. Rentals, bikes and repairs share the form
// of the text and differ in the record word.

#include "core/base/errors.h"

#include <cstdint>
#include <string>

namespace nurv {

class LocalRevisionConflict : public AppError {
public:
    std::int64_t expectedRevision() const { return expected_; }
    std::int64_t actualRevision() const { return actual_; }

protected:
    LocalRevisionConflict(const std::string& record, std::int64_t expected, std::int64_t actual)
        : AppError(record + " changed locally: expected revision " + std::to_string(expected) + ", actual revision " +
                   std::to_string(actual) + "."),
          expected_(expected),
          actual_(actual) {}

private:
    std::int64_t expected_;
    std::int64_t actual_;
};

class RentalRevisionConflict : public LocalRevisionConflict {
public:
    RentalRevisionConflict(std::int64_t expected, std::int64_t actual)
        : LocalRevisionConflict("Rental", expected, actual) {}
};

class BikeRevisionConflict : public LocalRevisionConflict {
public:
    BikeRevisionConflict(std::int64_t expected, std::int64_t actual)
        : LocalRevisionConflict("Bike", expected, actual) {}
};

class RepairRevisionConflict : public LocalRevisionConflict {
public:
    RepairRevisionConflict(std::int64_t expected, std::int64_t actual)
        : LocalRevisionConflict("Repair", expected, actual) {}
};

}  // namespace nurv
