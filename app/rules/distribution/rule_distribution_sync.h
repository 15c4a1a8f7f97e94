#pragma once
// One step of the rule distribution: ask the server what follows the newest
// verified package, verify and store the signed head, page and packages,
// and classify the local state as one RuleDistributionOutcome. When the
// server cannot be reached or its answer cannot be used, the step
// classifies what is already stored. Only a query that cannot be built
// leaves a step as an error; nothing is rolled back on a failure.

#include "core/async/keyed_serializer.h"
#include "core/base/errors.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "rules/clock/secure_rule_high_water.h"
#include "rules/clock/trusted_rule_clock.h"
#include "rules/distribution/distribution_delivery.h"
#include "rules/distribution/distribution_head_store.h"
#include "rules/distribution/distribution_page.h"
#include "rules/store/verified_rule_store.h"
#include "rules/store/verified_rule_store_selection.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

using RuleDistributionOutcome = RuleDistributionStatus;

struct RuleDistributionStepResult {
    RuleDistributionOutcome outcome = RuleDistributionOutcome::degraded;
};

class RuleDistributionQueryError : public AppError {
public:
    RuleDistributionQueryError() : AppError("Invalid rule distribution query.") {}
};

// The verified store and the head store bound to each other, with the page
// keyring.
struct RuleDistributionStores {
    VerifiedRuleStore verified;
    RuleDistributionHeadStore heads;
    PinnedRuleKeyring pageKeyring;
};

// ArgumentError "Distribution stores are not bound." unless the head
// store's sibling folder is the verified store's folder.
RuleDistributionStores bindRuleDistributionStores(VerifiedRuleStore verified, RuleDistributionHeadStore heads,
                                                  PinnedRuleKeyring pageKeyring);

// True for the five online-at-head outcomes and onlinePartial.
bool isOnlineRuleOutcome(RuleDistributionOutcome outcome);

// The page's items against the head, the delivered packages and the query;
// an outcome, or nothing to go on.
std::optional<RuleDistributionOutcome> checkPageSequence(const VerifiedDistributionHead& head,
                                                         std::size_t deliveredPackages,
                                                         const VerifiedDistributionPage& page,
                                                         const RuleDistributionQuery& query);

using RuleDistributionCredentialsProvider = std::function<QCoro::Task<RuleDistributionCredentials>()>;

class RuleDistributionSyncer {
public:
    RuleDistributionSyncer(RuleDistributionStores stores, RuleDistributionClient client,
                           RuleDistributionCredentialsProvider credentials, std::function<std::string()> requestIds,
                           std::shared_ptr<TrustedRuleClock> clock,
                           std::shared_ptr<SecureRuleHighWaterGuard> highWater);

    // Steps of one syncer run one after another. Raises only
    // RuleDistributionQueryError.
    QCoro::Task<RuleDistributionStepResult> runRuleDistributionStep();

    const RuleDistributionStores& stores() const { return stores_; }

private:
    QCoro::Task<RuleDistributionOutcome> stepInChain();
    QCoro::Task<RuleDistributionOutcome> applyRuleDistributionDelivery(RuleDistributionPayload payload,
                                                                       RuleDistributionQuery query,
                                                                       RuleHighWaterCheck check,
                                                                       Instant evaluationTime);
    QCoro::Task<RuleDistributionOutcome> evaluateAtObservedHead(VerifiedDistributionHead head, bool online,
                                                                RuleHighWaterCheck check, Instant evaluationTime);
    QCoro::Task<RuleDistributionOutcome> offlineRuleDistributionOutcome();
    std::optional<RuleDistributionOutcome> reconcileStoreWithQuery(const RuleDistributionPayload& payload,
                                                                   const RuleDistributionQuery& query,
                                                                   Instant evaluationTime);
    std::optional<RuleDistributionOutcome> storePagePackages(const VerifiedDistributionHead& head,
                                                             const RuleDistributionPayload& payload,
                                                             const VerifiedDistributionPage& page,
                                                             Instant evaluationTime);
    RuleHighWaterCheck highWaterCheck(bool allowBootstrap) const;

    RuleDistributionStores stores_;
    RuleDistributionClient client_;
    RuleDistributionCredentialsProvider credentials_;
    std::function<std::string()> requestIds_;
    std::shared_ptr<TrustedRuleClock> clock_;
    std::shared_ptr<SecureRuleHighWaterGuard> highWater_;
    KeyedSerializer chain_;
};

}  // namespace nurv
