// Loading the verified rule store: every package and marker read and
// verified, then the committed chain walked from revision 1.

#include "rules/canonical/signed_rule_json.h"
#include "rules/snapshot/rule_snapshot_document.h"
#include "rules/store/verified_rule_store.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

template <typename Entries>
std::size_t ruleStoreLoadCount(const Entries& entries, std::int64_t revision) {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
        if constexpr (requires { entry.revision; }) {
            return entry.revision == revision;
        } else {
            return entry.revision() == revision;
        }
    }));
}

}  // namespace

bool continuesRuleChain(const std::vector<VerifiedRulePackage>& accepted, const VerifiedRulePackage& candidate) {
    const RuleSnapshot& snapshot = candidate.package.snapshot;
    if (accepted.empty()) {
        if (snapshot.previous_revision || candidate.package.previousEnvelopeSha256) return false;
    } else {
        const VerifiedRulePackage& last = accepted.back();
        if (snapshot.previous_revision != last.revision() || !candidate.package.previousEnvelopeSha256 ||
            *candidate.package.previousEnvelopeSha256 != last.envelopeSha256) {
            return false;
        }
    }
    for (const VerifiedRulePackage& earlier : accepted) {
        if (earlier.package.snapshot.snapshot_id == snapshot.snapshot_id) return false;
    }
    if (snapshot.rollback_of) {
        std::size_t matches = 0;
        const VerifiedRulePackage* target = nullptr;
        for (const VerifiedRulePackage& earlier : accepted) {
            if (earlier.revision() == *snapshot.rollback_of) {
                ++matches;
                target = &earlier;
            }
        }
        if (matches != 1 || !sameRuleContent(target->package.snapshot, snapshot)) return false;
    }
    return true;
}

RuleStoreContents loadVerifiedRuleStore(const VerifiedRuleStore& store, const RuleStoreListing& listing) {
    RuleStoreContents contents;
    for (const PackageFileEntry& entry : listing.packages) {
        std::optional<VerifiedRulePackage> verified;
        try {
            verified = readVerifiedPackageFile(store, entry.file);
        } catch (const RuleStorageFailure&) {
            throw;
        } catch (const std::exception&) {
            continue;
        }
        if (verified && verified->revision() == entry.revision &&
            verified->package.contentSha256.starts_with(entry.hashPrefix)) {
            contents.verifiedPackages.push_back(std::move(*verified));
        }
    }
    for (const CommitFileEntry& entry : listing.commits) {
        std::optional<VerifiedRuleCommit> commit;
        try {
            commit = readCommitMarkerFile(entry.file);
        } catch (const std::exception&) {
            continue;
        }
        if (commit && commit->revision == entry.revision && commit->contentSha256.starts_with(entry.hashPrefix)) {
            contents.verifiedCommits.push_back(std::move(*commit));
        }
    }
    std::set<std::int64_t> revisions;
    for (const CommitFileEntry& entry : listing.commits) {
        contents.highestCommittedName = std::max(contents.highestCommittedName, entry.revision);
        revisions.insert(entry.revision);
    }
    for (const PackageFileEntry& entry : listing.packages) revisions.insert(entry.revision);
    contents.highestRevision = revisions.empty() ? 0 : *revisions.rbegin();

    std::int64_t expected = 1;
    for (const std::int64_t w : revisions) {
        if (w != expected) break;
        if (ruleStoreLoadCount(listing.packages, w) != 1 || ruleStoreLoadCount(contents.verifiedPackages, w) != 1) {
            break;
        }
        const VerifiedRulePackage& candidate =
            *std::find_if(contents.verifiedPackages.begin(), contents.verifiedPackages.end(),
                          [&](const VerifiedRulePackage& package) { return package.revision() == w; });
        if (!continuesRuleChain(contents.accepted, candidate)) break;
        const std::size_t commitEntries = ruleStoreLoadCount(listing.commits, w);
        const std::size_t keptCommits = ruleStoreLoadCount(contents.verifiedCommits, w);
        if (commitEntries == 0 && keptCommits == 0 && w == contents.highestRevision &&
            listing.packages.size() == contents.accepted.size() + 1) {
            contents.pending = candidate;
            break;
        }
        if (commitEntries != 1 || keptCommits != 1) break;
        const VerifiedRuleCommit& commit =
            *std::find_if(contents.verifiedCommits.begin(), contents.verifiedCommits.end(),
                          [&](const VerifiedRuleCommit& record) { return record.revision == w; });
        if (!commitMatchesPackage(commit, candidate)) break;
        contents.accepted.push_back(candidate);
        ++expected;
    }
    const auto accepted = static_cast<std::int64_t>(contents.accepted.size());
    contents.complete = accepted == contents.highestRevision && listing.packages.size() == contents.accepted.size() &&
                        listing.commits.size() == contents.accepted.size();
    return contents;
}

}  // namespace nurv
