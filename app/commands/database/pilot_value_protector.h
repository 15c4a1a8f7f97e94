#pragma once
// The text form of values the pilot database keeps protected at rest. Two
// forms exist: "dpapi:v1:" with the URL-safe base64 of the bytes sealed by
// the user's data protector (the default), and the portable form
// "portable-secret:v1:" with the URL-safe base64 of bytes sealed by a
// DataProtector as well, so that neither form ever stores the text in the
// clear. A value is read only by the protector whose prefix it carries.

#include "core/platform/data_protector.h"
#include "core/secrets/dpapi_protector.h"

#include <memory>
#include <string>
#include <string_view>

namespace nurv {

class PilotValueProtector {
public:
    virtual ~PilotValueProtector() = default;

    virtual std::string_view prefix() const = 0;
    // The protected text of a UTF-8 text; a failure raises.
    virtual std::string protect(std::string_view text) const = 0;
    // The text back; a value without this protector's prefix raises a
    // FormatError, malformed base64 or UTF-8 a FormatError, refused bytes a
    // StateError.
    virtual std::string unprotect(std::string_view value) const = 0;
};

// The "dpapi:v1:" form over the holder's DpapiProtector.
std::shared_ptr<const PilotValueProtector> dpapiPilotValueProtector(std::shared_ptr<DpapiProtector> protector);

class PortableSecretProtector final : public PilotValueProtector {
public:
    static constexpr std::string_view kPrefix = "portable-secret:v1:";

    explicit PortableSecretProtector(std::shared_ptr<DataProtector> sealer);

    std::string_view prefix() const override { return kPrefix; }
    std::string protect(std::string_view text) const override;
    std::string unprotect(std::string_view value) const override;

private:
    std::shared_ptr<DataProtector> sealer_;
};

}  // namespace nurv
