// Drives the receive collector with a script of operations taken from the input: appends of
// arbitrary pieces, matches of the announcement, state changes, commands noted as sent and
// resets. Checks that a completed match leaves the event set and the state idle, that an idle
// collector never completes, and that arming resets the event.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/RxCollector.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Event event(platform::Event::Reset::Manual);
    RxCollector rx(event);
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at++];
        switch (op % 6) {
            case 0: {  // append the next n bytes, n up to 2047
                size_t count = (static_cast<size_t>(op) << 3) % 2048;
                if (count > size - at) count = size - at;
                rx.Append(count, reinterpret_cast<const char*>(data + at));
                at += count;
                break;
            }
            case 1: {
                const bool idle = rx.IsIdle();
                const bool matched = rx.Match();
                Check(!(idle && matched));
                if (matched) Check(event.IsSet() && rx.Expect() == EXPECT_NONE);
                break;
            }
            case 2:  // the announcement, nothing, or a value no program sets
                rx.SetExpect(static_cast<ExpectState>(op & 0x40 ? EXPECT_AT_LIST : op / 6 % 13));
                break;
            case 3:
                rx.Arm(op & 0x80 ? EXPECT_NONE : EXPECT_AT_LIST, op & 0x40);
                Check(!event.IsSet());
                break;
            case 4: {  // note the next n bytes as a command just sent, n up to 31
                size_t count = op % 32;
                if (count > size - at) count = size - at;
                rx.NoteSent(reinterpret_cast<const char*>(data + at), count);
                at += count;
                break;
            }
            default:
                rx.ResetLength();
                break;
        }
    }
    return 0;
}
