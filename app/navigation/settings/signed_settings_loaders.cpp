#include "navigation/settings/signed_settings_loaders.h"

#include <exception>

namespace nurv {

namespace {

bool freshWithSettings(const SignedSettingsResult& result) {
    return result.load && result.load->freshness == SignedSettingsFreshness::fresh && result.load->settings &&
           result.revision && *result.revision > 0;
}

}  // namespace

SignedCommonSettingsDelivery commonSettingsDelivery(const CommonSettingsResult& result) {
    SignedCommonSettingsDelivery delivery;
    delivery.revision = result.revision;
    delivery.layoutBundle = result.document.layouts;
    delivery.ruleShadowEnabled = result.document.ruleShadowEnabled;
    delivery.ruleShadowSamplingPercent = result.document.ruleShadowSamplingPercent;
    delivery.rentalTariffs = result.document.rentalTariffs;
    return delivery;
}

std::optional<CommonSettingsResult> commonSettingsOfLoad(const SignedSettingsResult& result) {
    if (!freshWithSettings(result)) return std::nullopt;
    try {
        const Json settings = signedSettingsOf(result);
        return CommonSettingsResult{parseSettingsProfileDocument(SettingsProfile::common, settings), *result.revision};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SignedWorkflowSettingsDelivery> windowsSettingsOfLoad(const SignedSettingsResult& result) {
    if (!freshWithSettings(result)) return std::nullopt;
    try {
        const SettingsProfileDocument document =
            readSettingsProfileSections(SettingsProfile::windows, *result.load->settings);
        return SignedWorkflowSettingsDelivery{*result.revision, document.windowsWorkflows};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<CommonSettingsResult>> loadCommonSettings(SignedSettingsClient* client, bool online) {
    SignedSettingsResult result;
    if (online) {
        result = co_await client->refreshSignedSettings(SettingsProfile::common);
    } else {
        result = co_await client->loadSignedSettings(SettingsProfile::common);
    }
    co_return commonSettingsOfLoad(result);
}

QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsSettings(SignedSettingsClient* client,
                                                                               bool online) {
    SignedSettingsResult result;
    if (online) {
        result = co_await client->refreshSignedSettings(SettingsProfile::windows);
    } else {
        result = co_await client->loadSignedSettings(SettingsProfile::windows);
    }
    co_return windowsSettingsOfLoad(result);
}

}  // namespace nurv
