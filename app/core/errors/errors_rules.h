#pragma once
// Errors of signed rules and signed settings. The refusals that carry a
// failure code print its value name alone (never the type name or a
// translation) in parentheses.

#include "core/base/errors.h"
#include "core/enums/enums_rules.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

// Base of the refusals that carry a failure code; codeName() is the value
// name that the text prints.
class RuleFailureError : public AppError {
public:
    const std::string& codeName() const { return codeName_; }

protected:
    RuleFailureError(std::string_view sentence, std::string codeName)
        : AppError(std::string(sentence) + " (" + codeName + ")."), codeName_(std::move(codeName)) {}

private:
    std::string codeName_;
};

template <NamedEnum E>
class CodedRuleFailure : public RuleFailureError {
public:
    E code() const { return code_; }

protected:
    CodedRuleFailure(std::string_view sentence, E code)
        : RuleFailureError(sentence, std::string(enumValueName(code))), code_(code) {}

private:
    E code_;
};

class RuleHeadRejectedError : public CodedRuleFailure<RuleHeadRejection> {
public:
    explicit RuleHeadRejectedError(RuleHeadRejection code)
        : CodedRuleFailure("Signed rule distribution head rejected", code) {}
};

class RuleHeadStoreRejectedError : public CodedRuleFailure<RuleDistributionHeadStoreFailureCode> {
public:
    explicit RuleHeadStoreRejectedError(RuleDistributionHeadStoreFailureCode code)
        : CodedRuleFailure("Rule distribution head store rejected", code) {}
};

class RulePageRejectedError : public CodedRuleFailure<RulePageRejection> {
public:
    explicit RulePageRejectedError(RulePageRejection code)
        : CodedRuleFailure("Signed rule distribution page rejected", code) {}
};

class RulePackageRejectedError : public CodedRuleFailure<RulePackageRejection> {
public:
    explicit RulePackageRejectedError(RulePackageRejection code)
        : CodedRuleFailure("Signed rule package rejected", code) {}
};

class VerifiedRuleStoreRejectedError : public CodedRuleFailure<VerifiedRuleStoreFailureCode> {
public:
    explicit VerifiedRuleStoreRejectedError(VerifiedRuleStoreFailureCode code)
        : CodedRuleFailure("Verified rule sidecar rejected", code) {}
};

class SettingsDeliveryError : public CodedRuleFailure<SettingsDeliveryRejection> {
public:
    explicit SettingsDeliveryError(SettingsDeliveryRejection code)
        : CodedRuleFailure("NURV settings delivery rejected", code) {}
};

// The shadow snapshot's failure code is given as its value name.
class ShadowSnapshotRejectedError : public RuleFailureError {
public:
    explicit ShadowSnapshotRejectedError(std::string codeName)
        : RuleFailureError("Verified shadow snapshot rejected", std::move(codeName)) {}
};

// A rule snapshot that failed validation, with its (already redacted)
// findings in the order found.
class RuleSnapshotValidationException : public FormatError {
public:
    explicit RuleSnapshotValidationException(std::vector<std::string> findings)
        : FormatError(textOf(findings)), findings_(std::move(findings)) {}
    const std::vector<std::string>& findings() const { return findings_; }

private:
    static std::string textOf(const std::vector<std::string>& findings) {
        std::string text = "Invalid rule snapshot: ";
        for (std::size_t i = 0; i < findings.size(); ++i) {
            if (i > 0) text += " | ";
            text += findings[i];
        }
        return text;
    }
    std::vector<std::string> findings_;
};

class RuleDistributionClientClosedError : public AppError {
public:
    RuleDistributionClientClosedError() : AppError("Signed rule distribution client failed closed.") {}
};

class ProductSettingsShapeError : public FormatError {
public:
    ProductSettingsShapeError() : FormatError("NURV product settings have an incompatible shape.") {}
};

class WindowsWorkflowShapeError : public FormatError {
public:
    WindowsWorkflowShapeError() : FormatError("NURV Windows workflow settings have an incompatible shape.") {}
};

}  // namespace nurv
