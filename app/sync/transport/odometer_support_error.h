#pragma once
// The refusal of the odometer gate: business operations with odometer
// readings wait until the server confirms it supports them. The push treats
// it like a demand for a newer client: no attempt counted, no error text.

#include "core/base/errors.h"

namespace nurv {

class OdometerSupportError : public ApiHttpError {
public:
    OdometerSupportError();
};

}  // namespace nurv
