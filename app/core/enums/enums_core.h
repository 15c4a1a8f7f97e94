#pragma once
// Enumerations of the application core and of sessions, devices and access.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(BackendKind, legacy, next);
NURV_ENUM(AppThemeChoice, dark, light, system);
NURV_ENUM(BackgroundComputePriority, background, interactive);
NURV_ENUM(DeferredUpdateCheck, mandatory, manual, none);
NURV_ENUM(ApiConnectionStatus, checking, offline, online, unknown);

NURV_ENUM(NurvV3ClientPilotOfflineResumeState, blocked, drainOnly, valid);
NURV_ENUM(NurvV3ClientPilotSecureHighWaterState, active, blocked);

}  // namespace nurv
