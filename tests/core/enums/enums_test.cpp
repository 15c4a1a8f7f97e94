/*
 * Checks the text form of enumerations and the conversions between values and names. The tests go
 * through a few shared helpers: enumText gives the type name, a dot and the value name;
 * enumValueName gives the second half alone; parseEnumValueName turns that half back into a value;
 * and sameNamedEnumValue carries a value into another enumeration by its name. Expected strings,
 * counts and one position are written out as literals, so renaming a value or adding one to a
 * counted enumeration makes a test fail until the literal is changed on purpose.
 */
#include "core/enums/enums_admin.h"
#include "core/enums/enums_business.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "core/enums/enums_rentals.h"
#include "core/enums/enums_rules.h"
#include "core/enums/enums_sync.h"

#include <gtest/gtest.h>

#include <concepts>
#include <set>
#include <sstream>

namespace nurv {
namespace {

// Both sides are already strings, so values of unrelated enumeration types can sit in one table
// and be compared by one loop.
struct TextCase {
    std::string actual;
    std::string expected;
};

// The printed name is not always the C++ name. RulePackageRejection::oversized prints as
// SignedRulePackageFailureCode.oversized, and values that carry a trailing underscore because
// their name is a C++ keyword lose it: RentalContractState::signed_ prints as
// RentalContractState.signed. Renaming a type or value in C++ must therefore leave its printed
// text alone.
TEST(EnumsTest, TextFormIsTypeNameDotValueNameInEveryGroup) {
    const std::vector<TextCase> cases = {
        {enumText(BackendKind::next), "BackendKind.next"},
        {enumText(ApiConnectionStatus::unknown), "ApiConnectionStatus.unknown"},
        {enumText(NurvV3ClientPilotOfflineResumeState::drainOnly), "NurvV3ClientPilotOfflineResumeState.drainOnly"},
        {enumText(NextSyncRefreshScope::cashAndReports), "NextSyncRefreshScope.cashAndReports"},
        {enumText(NurvV3ClientPilotOperationDeliveryState::verifyingServerReceipt),
         "NurvV3ClientPilotOperationDeliveryState.verifyingServerReceipt"},
        {enumText(RuleDistributionStatus::trustedClockRejected), "RuleDistributionStatus.trustedClockRejected"},
        {enumText(RulePackageRejection::oversized), "SignedRulePackageFailureCode.oversized"},
        {enumText(NurvV3RentalSettlementBasis::earlyRefund), "NurvV3RentalSettlementBasis.earlyRefund"},
        {enumText(RentalContractState::signed_), "RentalContractState.signed"},
        {enumText(AppSection::export_), "AppSection.export"},
        {enumText(AppSection::superAdminCenter), "AppSection.superAdminCenter"},
        {enumText(NurvKnowledgeCategory::settingsAndSync), "NurvKnowledgeCategory.settingsAndSync"},
        {enumText(CashOperationOutcome::refused), "CashCommandServerAnswer.refused"},
        {enumText(PartnerFleetStatus::writtenOff), "PartnerBikeStatus.writtenOff"},
        {enumText(ControlCentreSection::export_), "_SettingsSectionId.export"},
        {enumText(RemoteAppKey::delete_), "RemoteAppKey.delete"},
        {enumText(RemoteSessionState::waitingForPeer), "RemoteSessionState.waitingForPeer"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows each text
    // that differs.
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The types the deciding code uses print under the names of the shared list
// of enumerations, one case for each.
TEST(EnumsTest, DecidingTypesPrintTheSharedListsTypeName) {
    // Several C++ types here print under a different type name, such as GuardPlatform as
    // HostPlatform and TransactionResultState as LegacyProbeStatus, while LegacyProbeOutcome and
    // ShadowCandidateOutcome print under their own.
    const std::vector<TextCase> cases = {
        {enumText(ControlCentreSection::shiftSettings), "_SettingsSectionId.shiftSettings"},
        {enumText(CashOperationOutcome::waiting), "CashCommandServerAnswer.waiting"},
        {enumText(PersistentWorkerOutcomeStatus::stale), "PersistentComputeStatus.stale"},
        {enumText(PartnerFleetStatus::rented), "PartnerBikeStatus.rented"},
        {enumText(PartnerStatisticsPeriod::custom), "PartnerStatsPeriod.custom"},
        {enumText(RentalCacheReadPolicy::cashReviewRecovery), "NurvV3SnapshotReadPolicy.cashReviewRecovery"},
        {enumText(RentalContextStatus::blocked), "NurvV3RentalContextPhase.blocked"},
        {enumText(InventoryContextStatus::offline), "NurvV3InventoryPhase.offline"},
        {enumText(TariffContextStatus::online), "NurvV3TariffPhase.online"},
        {enumText(GuardPlatform::windows), "HostPlatform.windows"},
        {enumText(ProtectedAction::repairStatusChange), "RentalRepairAction.repairStatusChange"},
        {enumText(GuardResolution::ambiguous), "AdapterInputResolution.ambiguous"},
        {enumText(ProtectedActionKind::onlineDelete), "ProtectedGuardOperationClassV2.onlineDelete"},
        {enumText(TransactionResultState::unavailable), "LegacyProbeStatus.unavailable"},
        {enumText(LegacyProbeOutcome::deny), "LegacyProbeOutcome.deny"},
        {enumText(ShadowCandidateOutcome::requireConfirmation), "ShadowCandidateOutcome.requireConfirmation"},
        {enumText(CommandFactoryMode::drainExistingCommand), "NurvV3OfflineGrantPurpose.drainExistingCommand"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The stream operator must give the same text as enumText, not the underlying number.
TEST(EnumsTest, StreamsPrintTheTextForm) {
    std::ostringstream out;
    out << BackendKind::legacy;
    EXPECT_EQ(out.str(), "BackendKind.legacy");
}

// Walks the values of E, turns each into its name and parses it back. The caller passes the
// expected count, because a value left out of the list that enumValues returns would never be
// visited and the loop alone could not notice it.
template <typename E>
void expectRoundTrip(std::size_t expectedCount) {
    const auto values = enumValues<E>();
    // Stops this helper on a wrong count, since the check on distinct names below relies on the
    // same number.
    ASSERT_EQ(values.size(), expectedCount) << EnumNames<E>::typeName;
    std::set<std::string_view> names;
    for (E value : values) {
        const std::string_view name = enumValueName(value);
        EXPECT_FALSE(name.empty());
        // An underscore here would mean that the C++ spelling of a keyword-like value, such as
        // export_, had leaked into its name.
        EXPECT_EQ(name.find_first_of(" _,"), std::string_view::npos) << name;
        // The parser returns an optional, and an empty one never equals a value, so a name that
        // fails to parse is reported here as well.
        EXPECT_EQ(parseEnumValueName<E>(name), value) << name;
        names.insert(name);
    }
    // The set collapses equal names: if two of 24 values shared a name, it would hold 23 and the
    // check would fail.
    EXPECT_EQ(names.size(), expectedCount) << "duplicate value name in " << EnumNames<E>::typeName;
}

// The numbers are the sizes of the enumerations; adding or removing a value means changing its
// number here too.
TEST(EnumsTest, EveryValueNameParsesBackToItsValue) {
    expectRoundTrip<AppSection>(24);
    expectRoundTrip<RuleDistributionStatus>(21);
    expectRoundTrip<RemoteAppKey>(14);
    expectRoundTrip<ControlCentreSection>(15);
    expectRoundTrip<ProtectedAction>(14);
    expectRoundTrip<NurvV3ClientPilotDurableOperationStatus>(9);
    expectRoundTrip<RulePageRejection>(8);
}

TEST(EnumsTest, ParsingIsExactAndKeepsDeclarationPositions) {
    // Parsing takes the bare value name only: another letter case, a type prefix or the C++
    // spelling with its underscore gives nullopt instead of a near match.
    EXPECT_EQ(parseEnumValueName<BackendKind>("Next"), std::nullopt);
    EXPECT_EQ(parseEnumValueName<BackendKind>("BackendKind.next"), std::nullopt);
    EXPECT_EQ(parseEnumValueName<AppSection>("export_"), std::nullopt);
    EXPECT_EQ(parseEnumValueName<AppSection>("export"), AppSection::export_);
    EXPECT_EQ(parseEnumValueName<CashOperationOutcome>("waiting"), CashOperationOutcome::waiting);
    // Pins the number behind the value, so placing a new value ahead of applied, which would shift
    // it from 1 to 2, fails here.
    EXPECT_EQ(static_cast<int>(CashOperationOutcome::applied), 1);
    // A number outside the listed values gives an empty name rather than a failure, so callers can
    // meet an empty string for a value cast from an integer.
    EXPECT_EQ(enumValueName(static_cast<BackendKind>(7)), "");
}

// Every rule effect and legacy outcome reaches the shadow candidate outcome
// of its name; a value with no namesake reaches nothing.
TEST(EnumsTest, ValuesMapToTheirNamesakeInASetKeptApart) {
    for (RuleEffect effect : enumValues<RuleEffect>()) {
        const std::optional<ShadowCandidateOutcome> outcome = sameNamedEnumValue<ShadowCandidateOutcome>(effect);
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(outcome) << enumText(effect);
        EXPECT_EQ(enumValueName(*outcome), enumValueName(effect));
    }
    for (LegacyProbeOutcome legacy : enumValues<LegacyProbeOutcome>()) {
        const std::optional<ShadowCandidateOutcome> outcome = sameNamedEnumValue<ShadowCandidateOutcome>(legacy);
        ASSERT_TRUE(outcome) << enumText(legacy);
        EXPECT_EQ(enumValueName(*outcome), enumValueName(legacy));
    }
    // The mapping is not symmetric. Each legacy outcome has a namesake among the shadow outcomes,
    // but requireConfirmation has none among the legacy ones, so going back can give nullopt.
    EXPECT_EQ(sameNamedEnumValue<LegacyProbeOutcome>(ShadowCandidateOutcome::requireConfirmation), std::nullopt);
    EXPECT_EQ(sameNamedEnumValue<BackendKind>(ShadowCandidateOutcome::allow), std::nullopt);
}

TEST(EnumsTest, EnumerationsSharingValueNamesStayDistinctTypes) {
    // These two checks run at compile time, so making one type an alias of the other, or adding an
    // equality between them, stops the build instead of failing a test run.
    static_assert(!std::is_same_v<RuleEffect, ShadowCandidateOutcome>);
    static_assert(!std::equality_comparable_with<RuleEffect, ShadowCandidateOutcome>);
    EXPECT_EQ(enumValueName(RuleEffect::requireConfirmation),
              enumValueName(ShadowCandidateOutcome::requireConfirmation));
    // The value names are equal, so only the type name in front keeps the two full texts apart.
    EXPECT_NE(enumText(RuleEffect::allow), enumText(ShadowCandidateOutcome::allow));
}

}  // namespace
}  // namespace nurv
