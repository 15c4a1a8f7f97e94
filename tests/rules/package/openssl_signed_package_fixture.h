#pragma once
// A signed rule package signed outside this code base, with OpenSSL:
//
//   openssl genpkey -algorithm ed25519 -out key.pem
//   openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64
//   printf 'NURV_SIGNED_RULE_PACKAGE_SIGNATURE_V1\n%s' "$UNSIGNED" > input.bin
//   openssl pkeyutl -sign -rawin -inkey key.pem -in input.bin -out sig.bin
//   xxd -p -c 64 sig.bin
//
// where $UNSIGNED is the canonical JSON of the envelope without "signature"
// (written with Python's json.dumps, sorted keys, no blanks, UTF-8 as is),
// and the content digest was taken with hashlib over
// "NURV_RULE_SNAPSHOT_V1\n" + the canonical payload.

namespace nurv::testing {

inline constexpr const char* kOpensslFixtureKeyId = "openssl-fixture";
inline constexpr const char* kOpensslFixturePublicKeyBase64 = "CBFyKgFUZZJxH9Zx+Q+y0ulEOKieFgXsPhf+Jj6T7gU=";
inline constexpr const char* kOpensslFixturePackage =
    R"nurv({"algorithm":"ed25519","channel":"stable","content_sha256":"e6034ef3b03665a4f73848a4d92a6681d07d)nurv"
    R"nurv(b2e87f8599f9479576c980842b62","evaluator_max_version":1,"evaluator_min_version":1,"format":"nurv)nurv"
    R"nurv(.signed_rule_package.v1","hash_algorithm":"sha256","key_id":"openssl-fixture","payload":{"author)nurv"
    R"nurv(_id":"anna","effective_at":"2025-03-01T10:00:00.000Z","evaluator_max_version":1,"evaluator_min_v)nurv"
    R"nurv(ersion":1,"expires_at":"2025-03-15T10:00:00.000Z","previous_revision":null,"published_at":"2025-)nurv"
    R"nurv(03-01T09:00:00.000Z","reason":"Правила закрытия прокатов","reviewer_id":"boris","rollback_of":nu)nurv"
    R"nurv(ll,"rules":[{"action":"rental.close","condition":{"point_ids":[],"required_permissions":[],"role)nurv"
    R"nurv(s":["employee"],"statuses":[]},"description":"Закрывать прокат может администратор.","domain":"r)nurv"
    R"nurv(ental","effect":"deny","enabled":true,"id":"rental.close.deny","knowledge_article_ids":[],"prior)nurv"
    R"nurv(ity":10,"title":"Закрытие проката","valid_from":null,"valid_until":null}],"ruleset_revision":1,")nurv"
    R"nurv(schema_version":1,"snapshot_id":"5b0c2f7e-31a4-4d2b-8c6e-9f1a2b3c4d5e","stale_at":"2025-03-08T10)nurv"
    R"nurv(:00:00.000Z"},"previous_envelope_sha256":null,"product":"nurv_stable","ruleset_revision":1,"sche)nurv"
    R"nurv(ma_version":1,"signature":"17642b2ac2226a1e786a036a56a09c8a76e0af076d9712c4a2c4d5909aef28dcbc502)nurv"
    R"nurv(2144a6aa49a1ba66fab486bbf1d4430a47cabb8c88d7c38575aab2a5b09"})nurv";

}  // namespace nurv::testing
