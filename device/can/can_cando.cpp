/*
 * Drives CANdo devices through a library loaded at run time. cando_bind hands kBinding to
 * can_library_bind, which resets the state, resolves every entry point into the api of CandoState
 * and then runs start_library to list the attached devices. cando_open binds with forcing, picks a
 * device by serial number or port number, sets its timing and starts it; transmit and receive then
 * work on the port's handle area. Receive drains the library's ring buffer one slot per call and
 * refetches it only when CANDO_FETCH_INTERVAL_MS has passed. A change of bitrate or bit timing
 * closes an open port and opens it again, and cando_shutdown closes both ports, closes the library
 * and zeroes all state.
 */
#include "device/can/can_cando.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "device/device_memory.h"
#include "device/services/host_services.h"
#include "device/services/time_base.h"

static CandoState& cs() {
    return device_memory.can.cando;
}

namespace {

#define CANDO_ENTRY(name) CAN_ENTRY_POINT(CandoApi, name, true)
const CanEntryPoint kEntryPoints[] = {
    CANDO_ENTRY(CANdoGetDevices), CANDO_ENTRY(CANdoOpen),         CANDO_ENTRY(CANdoOpenDevice),
    CANDO_ENTRY(CANdoClose),      CANDO_ENTRY(CANdoFlushBuffers), CANDO_ENTRY(CANdoSetBaudRate),
    CANDO_ENTRY(CANdoSetMode),    CANDO_ENTRY(CANdoSetFilters),   CANDO_ENTRY(CANdoSetState),
    CANDO_ENTRY(CANdoReceive),    CANDO_ENTRY(CANdoTransmit),     CANDO_ENTRY(CANdoRequestStatus),
};
#undef CANDO_ENTRY

/* Before each binding attempt the whole back-end starts from zero, all but
 * the pacing of the attempts themselves. */
void reset_state(void) {
    CandoState& c = cs();
    const CanBindPacing pacing = c.pacing;
    std::memset(&c, 0, sizeof c);
    c.pacing = pacing;
    // Every port starts at 250000 bit/s, a bitrate that kTimings lists, so the first open of a
    // port sets a known timing.
    for (CandoPort& p : c.port)
        p.bitrate = 250000;
}

void start_library(void) {
    CandoState& c = cs();
    int count = CANDO_MAX_DEVICES;
    // count goes in as the capacity of c.devices; a failing CANdoGetDevices counts as no device at
    // all.
    if (c.api.CANdoGetDevices(c.devices, &count) != 0) count = 0;
    // The count comes from the library; never trust it past the list.
    if (count < 0) count = 0;
    if (count > CANDO_MAX_DEVICES) count = CANDO_MAX_DEVICES;
    // Each record's last byte is forced to NUL, so that a serial read by device_serial from inside
    // the record ends within it.
    for (auto& record : c.devices)
        record[CANDO_DEVICE_RECORD_BYTES - 1] = '\0';
    c.device_count = count;
}

// The pointers lead straight into device_memory.can.cando, so binding, reset and unbinding all act
// on the same state that cs() returns.
const CanLibraryBinding kBinding = {
    .file_name = CANDO_LIBRARY_NAME,
    .entry_points = kEntryPoints,
    .entry_count = std::size(kEntryPoints),
    .api = &device_memory.can.cando.api,
    .api_size = sizeof(CandoApi),
    .library = &device_memory.can.cando.library,
    .bound = &device_memory.can.cando.bound,
    .pacing = &device_memory.can.cando.pacing,
    .reset = reset_state,
    .start = start_library,
};

/* Bit timing of the four bitrates the device knows. */
struct TimingRow {
    uint32_t bitrate;
    uint8_t sjw, brp, phseg1, phseg2, propseg, sam;
};
// set_timing looks a row up by exact bitrate and passes sjw, brp, phseg1, phseg2, propseg and sam
// in that order; 250000 differs from 500000 only in brp, 1 against 0.
const TimingRow kTimings[] = {
    {125000, 0, 3, 7, 7, 2, 0},
    {250000, 0, 1, 7, 7, 2, 0},
    {500000, 0, 0, 7, 7, 2, 0},
    {1000000, 0, 0, 2, 2, 2, 0},
};

// Callers pass an index below device_count; the index is not checked here.
const char* device_serial(int index) {
    return reinterpret_cast<const char*>(cs().devices[index] + CANDO_SERIAL_OFFSET);
}

// memcpy reads the four bytes at any alignment, in host byte order.
uint32_t read_u32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void write_u32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, sizeof v);
}

void set_timing(CandoPort& p) {
    const CandoApi& api = cs().api;
    // A custom timing passes elements 6, 7, 4, 5 and 3 of the stored copy in that order, and 0 as
    // the last argument whatever was stored.
    if (p.custom_timing) {
        api.CANdoSetBaudRate(p.handle_area, static_cast<uint8_t>(p.timing[6]),
                             static_cast<uint8_t>(p.timing[7]), static_cast<uint8_t>(p.timing[4]),
                             static_cast<uint8_t>(p.timing[5]), static_cast<uint8_t>(p.timing[3]),
                             0);
        return;
    }
    for (const TimingRow& row : kTimings) {
        if (row.bitrate == p.bitrate) {
            api.CANdoSetBaudRate(p.handle_area, row.sjw, row.brp, row.phseg1, row.phseg2,
                                 row.propseg, row.sam);
            return;
        }
    }
    // Any other bitrate: the device keeps the timing it has.
}

/* "CANDO: Failed to map CAN port %d to CANdo", and why. */
__attribute__((format(printf, 2, 3))) int fail_open(int port, const char* fmt, ...) {
    char reason[CAN_FAILURE_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    // The reason is cut to CAN_FAILURE_TEXT_SIZE - 1 characters; the -1 from can_report_failed_map
    // becomes the result of cando_open.
    std::vsnprintf(reason, sizeof reason, fmt, args);
    va_end(args);
    return can_report_failed_map("CANDO", "CANdo", port, reason);
}

} // namespace

// forced 1 runs an attempt whatever the pacing; 0 waits CAN_BIND_RETRY_MS after a failed one. The
// result is 1 once bound.
int cando_bind(int forced) {
    return can_library_bind(&kBinding, forced);
}

// Returns a device index or -1. A serial number matches without regard to case; without a selector
// port 1 takes device 1 only when two devices are listed, so with one device both ports map to
// device 0.
int cando_find_device(int port, const char* selector) {
    const CandoState& c = cs();
    if (c.device_count == 0) return -1;
    if (selector) {
        for (int i = 0; i < c.device_count; ++i) {
            if (strcasecmp(device_serial(i), selector) == 0) return i;
        }
        return -1;
    }
    return port < c.device_count ? port : 0;
}

int cando_open(int port, const char* selector) {
    CandoState& c = cs();
    // The forced bind lets an explicit open always try the library; if it fails, the pacing's
    // reason becomes the port's published failure.
    if (!cando_bind(1)) return fail_open(port, "%s", c.pacing.reason);
    CandoPort& p = c.port[port];
    // The selector is stored even for an open port, so that the reopen in cando_set_bitrate uses
    // the latest one.
    p.selector = selector;
    if (p.open) return 0;
    const int device = cando_find_device(port, selector);
    if (device < 0) {
        if (c.device_count == 0)
            return fail_open(port, "%s finds no CANdo device", CANDO_LIBRARY_NAME);
        return fail_open(port, "no CANdo device with the serial number %s (%d found)",
                         selector ? selector : "", static_cast<int>(c.device_count));
    }
    // handle_area is the library's storage for this port's device; every later call on the port
    // passes it.
    if (c.api.CANdoOpenDevice(p.handle_area, c.devices[device]) != 0)
        return fail_open(port, "CANdoOpenDevice failed for the device %s", device_serial(device));
    set_timing(p);
    svc_sleep_ms(100);
    // From CANdoSetMode on, any failure gives the device back with CANdoClose before the open
    // fails.
    bool started = c.api.CANdoSetMode(p.handle_area, 0) == 0;
    if (started) {
        svc_sleep_ms(10);
        started = c.api.CANdoFlushBuffers(p.handle_area) == 0 &&
                  c.api.CANdoSetState(p.handle_area, 1) == 0;
    }
    if (!started) {
        // The device is given back, so that a later open can have it again.
        c.api.CANdoClose(p.handle_area);
        return fail_open(port,
                         "the device %s did not start (CANdoSetMode, CANdoFlushBuffers or "
                         "CANdoSetState failed)",
                         device_serial(device));
    }
    p.open = 1;
    svc_sleep_ms(10);
    // Both times lie a second in the past: the first transmit never waits, and the first receive
    // fetches at once as long as the fetch interval is at most 1000 ms. Unsigned arithmetic keeps
    // this right across a clock wrap.
    p.last_fetch_ms = p.last_tx_ms = sys_time_ms() - 1000u;
    // Ports are reported one-based: port 0 is printed as 1.
    can_report("CANDO: Mapped CAN port %d to CANdo (Ser:%s)\n", port + 1, device_serial(device));
    return 0;
}

int cando_close(int port) {
    CandoState& c = cs();
    CandoPort& p = c.port[port];
    // While unbound there is no library to call, and the open flag is left as it is.
    if (c.bound && p.open) {
        c.api.CANdoClose(p.handle_area);
        p.open = 0;
    }
    return 0;
}

// The new bitrate takes effect at the next open; the result is -1 for a port that was not open,
// else the result of the reopen.
int cando_set_bitrate(int port, uint32_t bitrate) {
    if (!cando_bind(0)) return -1;
    CandoPort& p = cs().port[port];
    const bool was_open = p.open;
    if (was_open) cando_close(port);
    p.bitrate = bitrate;
    return was_open ? cando_open(port, p.selector) : -1;
}

int cando_set_bit_timing(int port, const CanBitTiming* timing) {
    if (!cando_bind(0)) return -1;
    CandoPort& p = cs().port[port];
    const bool was_open = p.open;
    if (was_open) cando_close(port);
    // t[0] serves as the bitrate; custom_timing stays set through later bitrate changes until
    // reset_state or cando_shutdown zeroes the port, so the stored timing wins in set_timing.
    p.bitrate = timing->t[0];
    std::memcpy(p.timing, timing->t, sizeof p.timing);
    p.custom_timing = 1;
    return was_open ? cando_open(port, p.selector) : -1;
}

/* One frame per device-clock millisecond: wait until the clock has left the
 * millisecond of the previous transmission. Under the virtual clock each
 * sleep advances the clock itself (see svc_sleep_ms), so the wait ends
 * there too. */
int cando_transmit(int port, const CanMessage* message) {
    CandoState& c = cs();
    // With the library unbound or the port closed the call fails at once, with no library call.
    if (!cando_bind(0) || !c.port[port].open) return -1;
    CandoPort& p = c.port[port];
    uint32_t now = sys_time_ms();
    while (now == p.last_tx_ms) {
        svc_sleep_ms(1);
        now = sys_time_ms();
    }
    // Arguments go as extended flag, id, remote flag, length and data, then two zeros.
    if (c.api.CANdoTransmit(p.handle_area, message->extended, message->id, message->remote,
                            message->dlc, message->data, 0, 0) != 0) {
        return -1;
    }
    // The time is recorded only after a successful send, so a failed one does not delay the next
    // frame.
    p.last_tx_ms = now;
    return 0;
}

int cando_receive(int port, CanMessage* message) {
    CandoState& c = cs();
    if (!cando_bind(0) || !c.port[port].open) return -1;
    CandoPort& p = c.port[port];
    const uint32_t now = sys_time_ms();
    // The unsigned difference stays right across a clock wrap; between fetches, frames come from
    // the buffer copy already held.
    if (now - p.last_fetch_ms >= CANDO_FETCH_INTERVAL_MS &&
        c.api.CANdoReceive(p.handle_area, p.rx_buffer, p.status) == 0) {
        p.status[8] = 0;
        p.last_fetch_ms = now;
    }
    uint8_t* buffer = p.rx_buffer;
    // Both indices live inside the buffer: the library fills up to write, and this function
    // advances read.
    uint32_t read = read_u32(buffer + CANDO_RX_READ_INDEX);
    const uint32_t write = read_u32(buffer + CANDO_RX_WRITE_INDEX);
    // A read index out of the buffer (a confused library) restarts at slot
    // 0; a write index out of it leaves nothing to read, as no slot up to
    // it can be told apart from garbage.
    if (read >= CANDO_RX_SLOTS) read = 0;
    if (write >= CANDO_RX_SLOTS) return -1;
    // Equal indices mean empty unless the full flag is set, in which case write has caught up with
    // read and every slot holds a frame.
    if (read == write && buffer[CANDO_RX_FULL_FLAG] == 0) return -1;

    // Slot layout as read here: byte 0 extended flag, bytes 4 to 7 id, byte 8 length, data from
    // byte 9, bytes 20 to 23 the time stamp.
    const uint8_t* slot = buffer + read * CANDO_RX_SLOT_BYTES;
    message->extended = slot[0];
    message->remote = 0; // the slot has no remote flag
    message->id = read_u32(slot + 4);
    // Clamped so that memcpy never copies more than the 8 bytes of message data.
    message->dlc = slot[8] > 8 ? 8 : slot[8];
    std::memcpy(message->data, slot + 9, message->dlc);
    message->timestamp_us = static_cast<uint64_t>(static_cast<double>(read_u32(slot + 20)) *
                                                  static_cast<double>(25.6f));

    // read wraps from the last slot to 0; clearing the full flag records that one slot has been
    // freed.
    write_u32(buffer + CANDO_RX_READ_INDEX, read + 1 == CANDO_RX_SLOTS ? 0 : read + 1);
    buffer[CANDO_RX_FULL_FLAG] = 0;
    return 0;
}

int cando_port_open(int port) {
    return cs().port[port].open;
}

void cando_shutdown(void) {
    CandoState& c = cs();
    // Unbound: nothing is open and nothing is loaded.
    if (!c.bound) return;
    for (int port = 0; port < CAN_PORT_COUNT; ++port)
        cando_close(port);
    svc_library_close(c.library);
    // Zeroing the pacing as well means the next bind after a shutdown is not held back by an older
    // failure.
    std::memset(&c, 0, sizeof c);
}

// With receive_may_close 0, can_receive does not refresh the published open flag after a receive.
const CanDriverApi cando_driver_api = {
    .bind = cando_bind,
    .open = cando_open,
    .close = cando_close,
    .set_bitrate = cando_set_bitrate,
    .set_bit_timing = cando_set_bit_timing,
    .transmit = cando_transmit,
    .receive = cando_receive,
    .port_open = cando_port_open,
    .shutdown = cando_shutdown,
    .receive_may_close = 0,
};
