#include "device/can/can_failure.h"

#include <cstdarg>
#include <cstdio>

#include "device/device_memory.h"

static CanFailureState& fs_state() {
    return device_memory.can.failure;
}

void can_failure_set(int port, const char* reason) {
    if (port < 0 || port >= CAN_PORT_COUNT) return;
    CanFailurePort& p = fs_state().port[port];
    const uint32_t next = p.version + 1;
    CanFailureText& copy = p.copy[next & 1];
    // A reader that took this copy two versions ago may still be reading
    // it: each byte is a release store, and a reader that sees a new byte
    // finds the version moved on and reads again.
    size_t i = 0;
    for (; reason && i + 1 < CAN_FAILURE_TEXT_SIZE && reason[i] != '\0'; ++i)
        copy.text[i].store_release(reason[i]);
    copy.text[i].store_release('\0');
    p.version.store_release(next);
}

void can_failure_clear(int port) {
    if (port < 0 || port >= CAN_PORT_COUNT) return;
    CanFailurePort& p = fs_state().port[port];
    if (p.copy[p.version.load() & 1].text[0].load() != '\0') can_failure_set(port, "");
}

void can_failure_setf(int port, const char* fmt, ...) {
    char text[CAN_FAILURE_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    can_failure_set(port, n < 0 ? "" : text);
}

uint32_t can_failure_get(int port, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (port < 0 || port >= CAN_PORT_COUNT) return 0;
    const CanFailurePort& p = fs_state().port[port];
    for (;;) {
        const uint32_t version = p.version.load_acquire();
        const CanFailureText& copy = p.copy[version & 1];
        size_t i = 0;
        for (; i + 1 < size && i + 1 < CAN_FAILURE_TEXT_SIZE; ++i) {
            out[i] = copy.text[i].load_acquire();
            if (out[i] == '\0') break;
        }
        out[i] = '\0';
        if (p.version.load_acquire() == version) return version;
    }
}
