/*
 * Checks that a refund's operation id follows from its identity text and attempt number alone:
 * kassaRefundIdentityText joins the repair, the payment and the kopecks, and a Python script
 * hashes the same text as an independent oracle.
 */
#include "repairs/operations/refund/kassa_refund_ids.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class KassaRefundIdsTest : public TempDirTest {
protected:
    std::string python(const std::string& script) { return pythonOutput(tempPath("oracle.py"), script); }
};

// The ids Python derives the same way, for a repair's card payment at two
// attempts and for another amount.
TEST_F(KassaRefundIdsTest, RefundIdsEqualPythons) {
    const std::string identity = kassaRefundIdentityText("repair", kRepairId, "kassa-op-7", 150000);
    EXPECT_EQ(identity, std::string("repair-payment:") + kRepairId + "|payment:kassa-op-7|kopecks:150000");
    const auto oracle = [this](const std::string& text, int attempt) {
        // The first 16 bytes of the SHA-256 become a UUID: byte 6 gets the version nibble 5, byte
        // 8 the variant bits 10. The attempt follows '#' in the hashed text, so attempts 0 and 1
        // give different ids.
        return python("import hashlib, uuid\nd = bytearray(hashlib.sha256(('nurv-kassa-refund:' + '" + text +
                      "' + '#' + str(" + std::to_string(attempt) +
                      ")).encode('utf-8')).digest()[:16])\nd[6] = (d[6] & 0x0F) | 0x50\nd[8] = (d[8] & 0x3F) | "
                      "0x80\nprint(uuid.UUID(bytes=bytes(d)))\n");
    };
    for (const int attempt : {0, 1}) EXPECT_EQ(refundOperationIdFor(identity, attempt), oracle(identity, attempt));
    EXPECT_NE(refundOperationIdFor(identity, 0), refundOperationIdFor(identity, 1));
    const std::string other = kassaRefundIdentityText("repair", kRepairId, "kassa-op-7", 100000);
    EXPECT_EQ(refundOperationIdFor(other, 0), oracle(other, 0));
    EXPECT_EQ(refundOperationIdFor(identity, 0), refundOperationIdFor(identity, 0));
}

}  // namespace
}  // namespace nurv::testing
