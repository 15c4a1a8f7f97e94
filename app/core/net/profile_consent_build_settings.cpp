/*
 * Compiles the key list in from a macro, so changing the keys takes a rebuild.
 */
#include "core/net/profile_consent_build_settings.h"

#ifndef NURV_PROFILE_CONSENT_KEYS
#define NURV_PROFILE_CONSENT_KEYS ""
#endif

namespace nurv {

ProfileConsentBuildSettings ProfileConsentBuildSettings::current() {
    return ProfileConsentBuildSettings{NURV_PROFILE_CONSENT_KEYS};
}

}  // namespace nurv
