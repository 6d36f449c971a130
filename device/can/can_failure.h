#pragma once
// Why a CAN port did not open, as far as the device can tell: the library
// file that was not found and where it was looked for, the entry point a
// library lacks, the system's error text of a socket call, the interface,
// channel or device that is not there. The back-end that fails an open
// writes the reason (on the thread that opens: start-up or the main loop)
// next to the unit's own "Failed to map" line; a successful open clears
// it. The host reads it from its own threads to say it once on stderr and
// in the status bar. Each port's text is double buffered and published by
// a version count, so the reader never waits and never sees half a text.
#include <cstddef>
#include <cstdint>

#include "device/can/can_adapter.h"
#include "device/services/shared_var.h"

constexpr size_t CAN_FAILURE_TEXT_SIZE = 320; // bytes of a reason, NUL included

struct CanFailureText {
    SharedVar<char> text[CAN_FAILURE_TEXT_SIZE];
};

struct CanFailurePort {
    SharedVar<uint32_t> version; // counts publications; the copy in use is version & 1
    CanFailureText copy[2];
};

struct CanFailureState {
    CanFailurePort port[CAN_PORT_COUNT];
};

/* Publish the reason of the port's failed open ("" or NULL: it opened),
 * cut to CAN_FAILURE_TEXT_SIZE - 1 characters. One writer at a time. */
void can_failure_set(int port, const char* reason);
/* Clear the port's reason if it has one (an open that succeeded). */
void can_failure_clear(int port);
/* The same, formatted. */
void can_failure_setf(int port, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/* Copy the port's reason (terminated, cut to size; "" for none) into out;
 * returns its version, which changes with every publication. Any thread. */
uint32_t can_failure_get(int port, char* out, size_t size);
