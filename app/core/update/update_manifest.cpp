/*
 * Turns the server's JSON description of an update into a validated UpdateManifest and answers
 * whether that update is newer, on offer or mandatory. readUpdateManifest collects the fields
 * first and then checks completeness, checksum form, package address and file ending in that
 * order, so the first rule broken decides which FormatError the caller sees. A relative package
 * address goes through resolveUnderBase, as the manifest's own address does, and both relative and
 * absolute ones must pass isTrustedPackageUrl. The version questions rest on isNewerThanInstalled,
 * which compares with the version of this build.
 */
#include "core/update/update_manifest.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/http_types.h"
#include "core/update/update_version.h"

#include <QStringList>

#include <initializer_list>
#include <regex>

namespace nurv {

namespace {

// updatePersonErrorText finds its sentence for staff by this exact text, so a new wording here
// needs the same change there.
const char* const kNotTrusted = "desktop update url is not trusted";

// The first of the keys present with a non-null value, as text.
std::string firstText(const Json& object, std::initializer_list<std::string_view> keys) {
    // The order of the keys is their priority. The first key that yields a text ends the search,
    // even when trimming leaves that text empty.
    for (std::string_view key : keys) {
        if (std::optional<std::string> text = memberText(object, key)) return trimText(*text);
    }
    return {};
}

// A null counts as absent: {"force": null, "mandatory": true} gives the value of "mandatory". The
// result is nullptr when no key has a value.
const Json* firstValue(const Json& object, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const Json* value = findMember(object, key);
        if (value != nullptr && !value->is_null()) return value;
    }
    return nullptr;
}

// Filling in the scheme's default port makes an address without a port equal to one that spells
// out 443 for https or 80 for http.
int updateManifestEffectivePort(const QUrl& url) { return url.port(url.scheme().toLower() == "https" ? 443 : 80); }

// Empty parts are dropped, so doubled and trailing slashes do not matter: "/app//files/" gives
// "app" and "files".
QStringList pathSegments(const QUrl& url) { return url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts); }

// The path is looked at both decoded and encoded, so a segment written "%2e%2e" is recognised as
// ".." too.
bool hasDotSegment(const QUrl& url) {
    for (const QUrl::ComponentFormattingOption form : {QUrl::FullyDecoded, QUrl::FullyEncoded}) {
        for (const QString& segment : url.path(form).split('/', Qt::SkipEmptyParts)) {
            if (segment == "." || segment == "..") return true;
        }
    }
    return false;
}

}  // namespace

QUrl resolveUnderBase(const QUrl& base, std::string_view relative) {
    QUrl directory = base;
    // The path is taken and set again in encoded form, so percent escapes survive the round trip.
    // The closing slash matters because resolving replaces whatever follows the last one:
    // "desktop/update.json" under "/app" would become "/desktop/update.json" instead of
    // "/app/desktop/update.json".
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith('/')) path.chop(1);
    directory.setPath(path + '/', QUrl::TolerantMode);
    // A leading slash would make the text an absolute path that replaces the base path, so all of
    // them are removed.
    QString tail = toQString(relative);
    while (tail.startsWith('/')) tail.remove(0, 1);
    return directory.resolved(QUrl(tail, QUrl::TolerantMode));
}

QUrl updateManifestUrl(const std::string& baseUrl) {
    return resolveUnderBase(QUrl(toQString(baseUrl), QUrl::StrictMode), "desktop/update.json");
}

bool isTrustedUpdateAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return !url.host().isEmpty() && (scheme == "https" || (scheme == "http" && isLoopbackHost(url.host())));
}

// The cheap comparisons of origin come first, the path last. Scheme and host are compared without
// regard to case, path segments with it.
bool isTrustedPackageUrl(const QUrl& package, const QUrl& base) {
    if (!package.isValid() || !base.isValid()) return false;
    if (!isTrustedUpdateAddress(base) || !isTrustedUpdateAddress(package)) return false;
    if (package.scheme().toLower() != base.scheme().toLower()) return false;
    if (package.host().toLower() != base.host().toLower()) return false;
    if (updateManifestEffectivePort(package) != updateManifestEffectivePort(base)) return false;
    if (!package.userInfo().isEmpty() || package.hasFragment()) return false;
    if (hasDotSegment(package)) return false;
    const QStringList packageSegments = pathSegments(package);
    const QStringList baseSegments = pathSegments(base);
    if (packageSegments.size() < baseSegments.size()) return false;
    // Whole segments are compared, not characters: a base of "/app" accepts "/app/setup.exe" but
    // refuses "/application/setup.exe". It also stops a relative "../setup.exe", which resolves to
    // "/setup.exe" and so lacks the "app" segment.
    for (qsizetype i = 0; i < baseSegments.size(); ++i) {
        if (packageSegments[i] != baseSegments[i]) return false;
    }
    return true;
}

bool manifestFlag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // Integers are tested before the general number case, because is_number holds for them as
    // well.
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
    if (value.is_number()) return value.get<double>() != 0.0;
    // Null, arrays and objects count as false. For texts only the listed words count, so the text
    // "2" is false although the number 2 is true.
    if (!value.is_string()) return false;
    const std::string text = normalizedKey(value.get<std::string>());
    return text == "true" || text == "1" || text == "yes" || text == "required" || text == "mandatory";
}

UpdateManifest readUpdateManifest(const Json& object, const QUrl& base) {
    UpdateManifest manifest;
    manifest.version = firstText(object, {"version"});
    const std::string packageText = firstText(object, {"url", "package"});
    // Lower-casing here lets a checksum published in capitals pass the pattern below, which knows
    // only small letters.
    manifest.sha256 = toLowerText(firstText(object, {"sha256"}));
    const Json* force = firstValue(object, {"force", "force_update", "mandatory"});
    manifest.force = force != nullptr && manifestFlag(*force);
    manifest.minVersion = firstText(object, {"min_version", "minimum_version"});
    manifest.rolloutId = firstText(object, {"rollout_id", "rollout"});
    manifest.notes = firstText(object, {"notes"});

    // Only these three fields are required; the others may stay empty, and a missing force flag
    // means false.
    if (manifest.version.empty() || packageText.empty() || manifest.sha256.empty()) {
        throw FormatError("desktop update manifest is incomplete");
    }
    static const std::regex hex("^[a-f0-9]{64}$");
    if (!std::regex_match(manifest.sha256, hex)) throw FormatError("desktop update manifest has invalid sha256");

    const QUrl parsed(toQString(packageText), QUrl::StrictMode);
    if (!parsed.isValid()) throw FormatError(kNotTrusted);
    QUrl package;
    // An address with a scheme is taken as it stands and must prove itself in isTrustedPackageUrl;
    // one without is placed under the base path.
    if (!parsed.scheme().isEmpty()) {
        package = parsed;
    } else if (packageText.starts_with("//")) {
        // Such a text names its own host without a scheme. resolveUnderBase would strip the
        // slashes and take the host for a folder name, so it is refused before that.
        throw FormatError(kNotTrusted);
    } else {
        package = resolveUnderBase(base, packageText);
    }
    if (!isTrustedPackageUrl(package, base)) throw FormatError(kNotTrusted);
    // path() leaves out the query, so "setup.zip?x=1" is caught as well.
    if (package.path().toLower().endsWith(".zip")) {
        throw FormatError("desktop update package must be a Windows EXE installer");
    }
    manifest.packageUrl = toStdString(package.toString(QUrl::FullyEncoded));
    return manifest;
}

bool isBelowMinimumVersion(const UpdateManifest& manifest) {
    return !manifest.minVersion.empty() && isNewerThanInstalled(manifest.minVersion);
}

// A build below the minimum is offered the update even when the manifest's version is not newer
// than the installed one.
bool isUpdateAvailable(const UpdateManifest& manifest) {
    return isNewerThanInstalled(manifest.version) || isBelowMinimumVersion(manifest);
}

// The force flag alone is not enough: with the installed version published again and no higher
// minimum, nothing is available and so nothing is mandatory.
bool isUpdateMandatory(const UpdateManifest& manifest) {
    return isBelowMinimumVersion(manifest) || (manifest.force && isUpdateAvailable(manifest));
}

bool isUpdateChannelConfigured(std::string_view channel) {
    const std::string text = normalizedKey(channel);
    return text == "stable" || text == "canary";
}

}  // namespace nurv
