#pragma once
// Register amounts in whole kopecks: the payment and refund requests and
// their bodies are the shared ones of core/records.

#include "core/records/kassa_register_request.h"
