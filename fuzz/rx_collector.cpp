// Drives the receive collector with a script of operations taken from the input: appends of
// arbitrary pieces, matches, state changes, commands noted as sent, resets and copies. Checks after each step that the
// text is terminated at its length, holds no NUL and never exceeds the window, and that a
// completed match leaves the event set and the state idle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "protocol/RxCollector.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckText(const RxCollector& rx) {
    static char copy[RxCollector::kCapacity + 1];
    const size_t length = rx.Copy(copy, sizeof copy);
    Check(length == rx.Length());
    Check(length <= RxCollector::kCapacity);
    Check(std::strlen(copy) == length);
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
            case 1:
                if (rx.Match()) Check(event.IsSet() && rx.Expect() == EXPECT_NONE);
                break;
            case 2:
                rx.SetExpect(static_cast<ExpectState>(op / 6 % 13 == 12 ? 255 : op / 6 % 13));
                break;
            case 3:
                rx.Arm(static_cast<ExpectState>(op / 6 % 11), op & 0x40);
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
        CheckText(rx);
    }
    return 0;
}
