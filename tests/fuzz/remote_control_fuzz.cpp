// decodeControlMessage over any text: a command or a RemoteProtocolError,
// never another failure; the seq moves only on success, and what was
// decoded is encoded and decoded again to the same command.

#include "support/remote_control_messages.h"

#include "fuzz_support.h"
#include "support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    nurv::testing::FakeClock clock;
    ControlChannelDecoder decoder("session_0001", clock);
    try {
        const RemoteInputCommand command = decoder.decodeControlMessage(text);
        fuzz::require(decoder.lastAcceptedSeq() == 1, "an accepted message did not take seq 1");
        ControlChannelDecoder again("session_0001", clock);
        const std::string encoded = encodeControlMessage(command, 1, "session_0001");
        fuzz::require(again.decodeControlMessage(encoded) == command, "an encoded command does not read back");
    } catch (const RemoteProtocolError&) {
        fuzz::require(decoder.lastAcceptedSeq() == 0, "a refused message moved the seq");
    }
    return 0;
}
