// The in-process queue of each store folder and the locked pass that every
// reading or writing operation of the verified store runs in.

#include "rules/store/rule_storage_paths.h"
#include "rules/store/verified_rule_store.h"

#include <map>
#include <memory>
#include <mutex>

namespace nurv {

namespace {

// One queue per normalised folder path for the whole process, shared by
// every store object on that folder.
std::shared_ptr<std::mutex> ruleStorePassQueueFor(const std::filesystem::path& folder) {
    static std::mutex tableMutex;
    static std::map<std::string, std::shared_ptr<std::mutex>> table;
    const std::string key = normalizeRulePathHere(std::filesystem::absolute(folder).lexically_normal().string());
    const std::lock_guard<std::mutex> guard(tableMutex);
    std::shared_ptr<std::mutex>& queue = table[key];
    if (!queue) queue = std::make_shared<std::mutex>();
    return queue;
}

}  // namespace

void runUnderRootLock(const VerifiedRuleStore& store, const std::function<void()>& operation) {
    const std::shared_ptr<std::mutex> queue = ruleStorePassQueueFor(store.folder);
    const std::lock_guard<std::mutex> turn(*queue);
    try {
        operation();
    } catch (const RuleStorageFailure&) {
        throw;
    } catch (const ArgumentError&) {
        throw;
    } catch (const std::filesystem::filesystem_error&) {
        throw RuleStorageFailure(RuleStorageFailureKind::integrity);
    } catch (const std::system_error&) {
        throw RuleStorageFailure(RuleStorageFailureKind::integrity);
    }
}

void runLockedRulePass(const VerifiedRuleStore& store, Instant trustedNow,
                       const std::function<void(RuleStorePass&)>& work) {
    runUnderRootLock(store, [&] {
        if (!trustedNow.isUtc()) throw ArgumentError("trustedNow must be UTC.");
        verifyRuleStoreRoot(store);
        const RuleStoreLock lock(store);
        verifyRuleStoreRoot(store);
        removeStaleRuleTempFiles(store);
        RuleStorePass pass;
        pass.listing = scanVerifiedRuleFolder(store);
        pass.contents = loadVerifiedRuleStore(store, pass.listing);
        work(pass);
    });
}

}  // namespace nurv
