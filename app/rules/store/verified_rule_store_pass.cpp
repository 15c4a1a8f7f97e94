// The in-process queue of each store folder and the locked pass that every
// reading or writing operation of the verified store runs in.

#include "rules/store/rule_folder_files.h"
#include "rules/store/verified_rule_store.h"

#include <memory>
#include <mutex>

namespace nurv {

void runUnderRootLock(const VerifiedRuleStore& store, const std::function<void()>& operation) {
    const std::shared_ptr<std::mutex> queue = ruleFolderQueueFor(store.folder);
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
