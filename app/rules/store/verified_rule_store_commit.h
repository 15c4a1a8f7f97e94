#pragma once
// Committing signed rule packages to the verified store, one revision at a
// time at the end of the committed chain: the package file and then its
// commit marker, each written to a temporary file that is flushed, read
// back and verified, moved into place without replacing anything and read
// back again. A final file is never overwritten.

#include "rules/store/verified_rule_store.h"
#include "rules/store/verified_rule_store_selection.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::uintmax_t kRuleStoreFreeSpaceReserve = 268435456;

// The store's availability after the commit; raises RuleStorageFailure.
RuleStoreAvailability commitRulePackage(const VerifiedRuleStore& store, std::string_view bytes, Instant trustedNow);
// True when the bytes are exactly the store's pending package and may be
// committed next.
bool canResumePendingPackage(const VerifiedRuleStore& store, std::string_view bytes, Instant trustedNow);

// Parses and verifies with the store's keyring; an oversized package is
// capacity, any other rejection integrity.
VerifiedRulePackage verifyPackageForCommit(const VerifiedRuleStore& store, std::string_view bytes);
// Raises conflict unless the package continues the accepted chain as its
// next revision.
void checkPackageAppend(const VerifiedRulePackage& verified, const std::vector<VerifiedRulePackage>& accepted);

void writeRuleStoreTempFile(const VerifiedRuleStore& store, std::string_view bytes,
                            const std::function<void()>& registerTemp, const std::filesystem::path& finalPath,
                            const std::filesystem::path& tempPath);
void moveRuleStoreFileIntoPlace(const VerifiedRuleStore& store, const std::filesystem::path& finalPath,
                                const std::filesystem::path& tempPath);
void deleteRuleStoreTempFile(const VerifiedRuleStore& store, const std::filesystem::path& tempPath);

// The bytes available to this user on the folder's volume; StateError "NURV
// rule free-space probe failed." when the system cannot tell.
std::uintmax_t probeRuleStoreFreeSpace(const std::filesystem::path& folder);

}  // namespace nurv
