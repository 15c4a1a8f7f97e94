#pragma once
// The register refund ids are shared with the rentals' card refunds and live
// in core/crypto.

#include "core/crypto/kassa_refund_ids.h"
