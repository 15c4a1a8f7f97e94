/*
 * Strict text readers for identifiers, contract names, dependency lists and timestamps, built on a
 * few ASCII character tests. The dependency readers are layered: the JSON array reader and the
 * envelope reader both go through readUuidList, which checks form and uniqueness. Most refusals
 * start with the caller's label, so the same reader can serve differently named fields.
 */
#include "commands/fields/command_syntax.h"

#include "commands/fields/pilot_problem.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"

#include <set>

namespace nurv {

namespace {

constexpr std::size_t kCommandSyntaxMaxDependencies = 128;
constexpr std::size_t kCommandSyntaxMaxEntityTypeLength = 80;

bool commandSyntaxIsLower(char c) { return c >= 'a' && c <= 'z'; }
bool commandSyntaxIsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void commandSyntaxRefuse(std::string_view label, std::string_view suffix) {
    std::string message(label);
    message += suffix;
    throwContractFormatError(message);
}

// ^[a-z][a-z0-9_]*$ over one segment.
bool commandSyntaxIsWord(std::string_view segment) {
    if (segment.empty() || !commandSyntaxIsLower(segment.front())) return false;
    for (const char c : segment) {
        if (!commandSyntaxIsLower(c) && !commandSyntaxIsDigit(c) && c != '_') return false;
    }
    return true;
}

}  // namespace

bool isCanonicalUuidText(std::string_view text) {
    // Has to come first, because it guarantees that positions 14 and 19 exist. In
    // "123e4567-e89b-42d3-a456-426614174000" they hold '4' and 'a', so the text passes; a 'c' at
    // position 19 would fail.
    if (!isLowercaseUuidText(text)) return false;
    const char version = text[14];
    const char variant = text[19];
    return version >= '1' && version <= '5' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

void requireEntityTypeSyntax(std::string_view entityType) {
    // size() counts bytes, which equals characters here because the word test admits ASCII only.
    if (entityType.size() > kCommandSyntaxMaxEntityTypeLength || !commandSyntaxIsWord(entityType)) {
        throwContractFormatError("entity_type has invalid syntax");
    }
}

void requireContractSyntax(std::string_view contract, std::string_view label) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        // Splits on every dot and keeps empty segments, so "a..v1" and a trailing dot are refused
        // below instead of being silently collapsed.
        const std::size_t dot = contract.find('.', start);
        segments.push_back(
            contract.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // At least one word must stand before the version, so "v3" alone fails. "client.create.v3"
    // gives two words and "v3"; "v10" is accepted, "v0" and "v03" are not.
    bool valid = segments.size() >= 2;
    for (std::size_t i = 0; valid && i + 1 < segments.size(); ++i) valid = commandSyntaxIsWord(segments[i]);
    if (valid) {
        const std::string_view version = segments.back();
        valid = version.size() >= 2 && version[0] == 'v' && version[1] >= '1' && version[1] <= '9';
        for (std::size_t i = 2; valid && i < version.size(); ++i) valid = commandSyntaxIsDigit(version[i]);
    }
    if (!valid) commandSyntaxRefuse(label, " has invalid contract syntax");
}

std::vector<std::string> readDependencyArray(const Json& value, std::string_view label) {
    if (!value.is_array()) commandSyntaxRefuse(label, " must be an array");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_string()) commandSyntaxRefuse(label, " must be a string");
        texts.push_back(element.get<std::string>());
    }
    return readUuidList(texts, label);
}

std::vector<std::string> readUuidList(const std::vector<std::string>& values, std::string_view label) {
    // Holds views into the caller's strings, which outlive the set. Comparing text is enough to
    // find repeats because upper-case spellings are refused first; otherwise one UUID could appear
    // twice in different case.
    std::set<std::string_view> seen;
    for (const std::string& value : values) {
        if (!isLowercaseUuidText(value)) commandSyntaxRefuse(label, " must be a lowercase UUID");
        if (!seen.insert(value).second) commandSyntaxRefuse(label, " must be unique");
    }
    return values;
}

std::vector<std::string> readEnvelopeDependencies(const std::vector<std::string>& values,
                                                  std::string_view operationId) {
    std::vector<std::string> dependencies = readUuidList(values, "dependencies");
    // Checked after the elements, so a list of 129 with a repeat is refused for the repeat.
    if (dependencies.size() > kCommandSyntaxMaxDependencies)
        throwContractFormatError("dependencies length must be <=128");
    for (const std::string& dependency : dependencies) {
        if (dependency == operationId) throwContractFormatError("dependencies cannot contain operation_id");
    }
    return dependencies;
}

Instant readIsoUtcTimestampField(const Json& value, std::string_view label) {
    if (!value.is_string()) commandSyntaxRefuse(label, " must be a string");
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view body(text);
    // The size test keeps back() from being called on an empty text.
    if (body.size() >= 1 && body.back() == 'Z') {
        body.remove_suffix(1);
    } else if (body.size() >= 6 && body.substr(body.size() - 6) == "+00:00") {
        body.remove_suffix(6);
    } else {
        commandSyntaxRefuse(label, " must use a UTC offset");
    }
    // The date and time before the zone: "YYYY-MM-DDTHH:MM:SS" and an
    // optional fraction of one to six digits.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // Tests digits and separators only: month 13 fits this shape, and calendar values are left to
    // the parser.
    bool shaped = body.size() >= kShape.size();
    for (std::size_t i = 0; shaped && i < kShape.size(); ++i) {
        shaped = kShape[i] == 'd' ? commandSyntaxIsDigit(body[i]) : body[i] == kShape[i];
    }
    if (shaped && body.size() > kShape.size()) {
        // With a body of exactly 20 characters, substr starts at the end and yields an empty view
        // without throwing, so "03:04:05." is refused for its empty fraction. For "03:04:05.25"
        // the fraction is "25".
        const std::string_view fraction = body.substr(kShape.size() + 1);
        shaped = body[kShape.size()] == '.' && !fraction.empty() && fraction.size() <= 6;
        for (const char c : fraction) shaped = shaped && commandSyntaxIsDigit(c);
    }
    // Parses the full text, not the trimmed body, so that the zone reaches the parser and isUtc()
    // can be tested.
    const std::optional<Instant> parsed = shaped ? Instant::parseIso8601(text) : std::nullopt;
    if (!parsed || !parsed->isUtc()) commandSyntaxRefuse(label, " must be an ISO-8601 UTC timestamp");
    return *parsed;
}

std::string derivePilotNameBasedUuid(std::string_view namespaceUuid, std::string_view name) {
    // Normalising first makes " ABC..." and "abc..." the same namespace, so they derive the same
    // identifier. The name is passed on unchanged, so its case and spaces do matter.
    const std::string normalized = toLowerText(trimText(namespaceUuid));
    if (!isCanonicalUuidText(normalized)) raisePilotProblem("uuid_invalid", "namespace is not a canonical UUID.");
    return deriveNameBasedUuid(normalized, name);
}

}  // namespace nurv
