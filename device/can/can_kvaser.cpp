/*
 * Drives Kvaser channels through CANlib loaded at run time. kvaser_bind hands kBinding to
 * can_library_bind, which resets the ports, resolves the entry points and runs start_library to
 * initialize the library and count its channels. kvaser_open binds with forcing, opens the channel
 * named by the selector or by the port number, sets its bitrate and output control, puts it on the
 * bus and keeps the handle for transmit and receive. A bitrate change closes an open port and
 * opens it again; a bit timing is reduced to its bitrate. kvaser_shutdown closes both ports and
 * unbinds, keeping the retry pacing.
 */
#include "device/can/can_kvaser.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "device/device_memory.h"

static KvaserState& ks() {
    return device_memory.can.kvaser;
}

namespace {

// Only canSetBitrate is optional: a library without it still binds, and set_bitrate_on_channel
// falls back to canSetBusParams.
#define KVASER_ENTRY(name, required) CAN_ENTRY_POINT(KvaserApi, name, required)
const CanEntryPoint kEntryPoints[] = {
    KVASER_ENTRY(canInitializeLibrary, true),
    KVASER_ENTRY(canOpenChannel, true),
    KVASER_ENTRY(canGetNumberOfChannels, true),
    KVASER_ENTRY(canGetChannelData, true),
    KVASER_ENTRY(canClose, true),
    KVASER_ENTRY(canBusOn, true),
    KVASER_ENTRY(canBusOff, true),
    KVASER_ENTRY(canSetBitrate, false),
    KVASER_ENTRY(canSetBusParams, true),
    KVASER_ENTRY(canGetBusParams, true),
    KVASER_ENTRY(canSetBusOutputControl, true),
    KVASER_ENTRY(canGetBusOutputControl, true),
    KVASER_ENTRY(canAccept, true),
    KVASER_ENTRY(canReadStatus, true),
    KVASER_ENTRY(canReadErrorCounters, true),
    KVASER_ENTRY(canWrite, true),
    KVASER_ENTRY(canWriteSync, true),
    KVASER_ENTRY(canRead, true),
    KVASER_ENTRY(canReadWait, true),
};
#undef KVASER_ENTRY

/* Before each binding attempt: no port open, none has a channel. */
void reset_ports(void) {
    // handle -1 marks a port without a channel; the bitrate of 250000 is applied at the next open.
    for (KvaserPort& p : ks().port) {
        p.open = 0;
        p.selector = nullptr;
        p.handle = -1;
        p.bitrate = 250000;
    }
}

void start_library(void) {
    KvaserState& k = ks();
    // The statuses of both calls are ignored; kvaser_open uses channel_count only in its failure
    // text.
    k.api.canInitializeLibrary();
    int count = 0;
    k.api.canGetNumberOfChannels(&count);
    k.channel_count = count;
}

const CanLibraryBinding kBinding = {
    .file_name = KVASER_LIBRARY_NAME,
    .entry_points = kEntryPoints,
    .entry_count = std::size(kEntryPoints),
    .api = &device_memory.can.kvaser.api,
    .api_size = sizeof(KvaserApi),
    .library = &device_memory.can.kvaser.library,
    .bound = &device_memory.can.kvaser.bound,
    .pacing = &device_memory.can.kvaser.pacing,
    .reset = reset_ports,
    .start = start_library,
};

/* canSetBusParams' predefined bitrates, for a library without canSetBitrate. */
long predefined_bitrate(uint32_t bitrate) {
    // 0 means no predefined value, which sends set_bitrate_on_channel to the explicit bus
    // parameters; 250000, for example, gives -3.
    switch (bitrate) {
    case 1000000:
        return -1;
    case 500000:
        return -2;
    case 250000:
        return -3;
    case 125000:
        return -4;
    default:
        return 0;
    }
}

int set_bitrate_on_channel(int handle, uint32_t bitrate) {
    const KvaserApi& api = ks().api;
    // Three paths in order: canSetBitrate when resolved, else a predefined value with zero timing
    // arguments, else the raw bitrate with the KVASER_ timing constants, as 333333 would take.
    if (api.canSetBitrate) return api.canSetBitrate(handle, static_cast<int>(bitrate));
    const long predefined = predefined_bitrate(bitrate);
    if (predefined != 0) return api.canSetBusParams(handle, predefined, 0, 0, 0, 0, 0);
    return api.canSetBusParams(handle, static_cast<long>(bitrate), KVASER_TSEG1, KVASER_TSEG2,
                               KVASER_SJW, KVASER_SAMPLES, 0);
}

/* CANlib takes a bitrate, not a bit timing: t0 is all the channel gets. */
int set_bit_timing(int port, const CanBitTiming* timing) {
    // The result is that of kvaser_set_bitrate: -1 for a closed port, which only stores the
    // bitrate.
    return kvaser_set_bitrate(port, timing->t[0]);
}

/* "KVASER: Failed to map CAN port %d to Kvaser", and why. */
__attribute__((format(printf, 2, 3))) int fail_open(int port, const char* fmt, ...) {
    char reason[CAN_FAILURE_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(reason, sizeof reason, fmt, args);
    va_end(args);
    return can_report_failed_map("KVASER", "Kvaser", port, reason);
}

} // namespace

int kvaser_bind(int forced) {
    return can_library_bind(&kBinding, forced);
}

int kvaser_open(int port, const char* selector) {
    KvaserState& k = ks();
    // The forced bind lets an explicit open always try the library; the pacing's reason becomes
    // the published failure.
    if (!kvaser_bind(1)) return fail_open(port, "%s", k.pacing.reason);
    KvaserPort& p = k.port[port];
    p.selector = selector;
    // The selector is updated even for an open port, so a reopen after a bitrate change uses it.
    if (p.open) return 0;

    // atoi takes text that is no number as channel 0: "2" gives 2, "abc" gives 0; only -1 is
    // refused here.
    const int channel = selector ? std::atoi(selector) : port;
    if (channel == -1) return fail_open(port, "channel -1 is no channel");
    char name[256];
    uint64_t serial = 0;
    uint64_t firmware = 0;
    // A failure of any of the three queries counts as no such channel, before canOpenChannel is
    // tried.
    if (k.api.canGetChannelData(channel, KVASER_DATA_CHANNEL_NAME, name, sizeof name) != 0 ||
        k.api.canGetChannelData(channel, KVASER_DATA_SERIAL, &serial, sizeof serial) != 0 ||
        k.api.canGetChannelData(channel, KVASER_DATA_FIRMWARE, &firmware, sizeof firmware) != 0) {
        return fail_open(port, "%s has no channel %d (it reports %d)", KVASER_LIBRARY_NAME, channel,
                         static_cast<int>(k.channel_count));
    }
    // A negative handle is the library's status and is printed as such.
    const int handle = k.api.canOpenChannel(channel, KVASER_OPEN_FLAGS);
    if (handle < 0)
        return fail_open(port, "canOpenChannel(%d) failed with status %d", channel, handle);
    // step names the step last tried, so the failure text says which one failed; the later steps
    // run only while status is 0.
    const char* step = "setting the bitrate";
    int status = set_bitrate_on_channel(handle, p.bitrate);
    if (status == 0) {
        step = "canSetBusOutputControl";
        status = k.api.canSetBusOutputControl(handle, KVASER_DRIVER_NORMAL);
    }
    if (status == 0) {
        step = "canBusOn";
        status = k.api.canBusOn(handle);
    }
    if (status != 0) {
        // The channel is given back, so that a later open can have it again.
        k.api.canClose(handle);
        return fail_open(port, "channel %d: %s failed with status %d (bitrate %u bit/s)", channel,
                         step, status, static_cast<unsigned>(p.bitrate));
    }
    p.handle = handle;
    // The serial number is printed as its high and low 32-bit halves, and the firmware's 16-bit
    // fields in the order bits 32 to 47, 48 to 63, 0 to 15, 16 to 31.
    can_report("KVASER: Mapped CAN port %d to Kvaser (Ch:%d, Ser:(%d)%d, Fw:%d.%d.%d.%d)\n",
               port + 1, channel, static_cast<int32_t>(serial >> 32), static_cast<int32_t>(serial),
               static_cast<int>((firmware >> 32) & 0xFFFF),
               static_cast<int>((firmware >> 48) & 0xFFFF), static_cast<int>(firmware & 0xFFFF),
               static_cast<int>((firmware >> 16) & 0xFFFF));
    p.open = 1;
    return 0;
}

int kvaser_close(int port) {
    KvaserState& k = ks();
    KvaserPort& p = k.port[port];
    // While unbound there is no library to call, and the open flag is left as it is.
    if (k.bound && p.open) {
        k.api.canClose(p.handle);
        p.open = 0;
    }
    return 0;
}

// The new bitrate takes effect at the next open; the result is -1 for a port that was not open,
// else the result of the reopen.
int kvaser_set_bitrate(int port, uint32_t bitrate) {
    if (!kvaser_bind(0)) return -1;
    KvaserPort& p = ks().port[port];
    const bool was_open = p.open;
    if (was_open) kvaser_close(port);
    p.bitrate = bitrate;
    return was_open ? kvaser_open(port, p.selector) : -1;
}

int kvaser_transmit(int port, const CanMessage* message) {
    KvaserState& k = ks();
    if (!kvaser_bind(0) || !k.port[port].open) return -1;
    uint8_t data[8];
    // All 8 bytes are copied whatever the length; canWrite gets dlc as the length to send.
    std::memcpy(data, message->data, sizeof data);
    // Any nonzero status from canWrite becomes -1.
    const int result = k.api.canWrite(k.port[port].handle, static_cast<long>(message->id), data,
                                      message->dlc, message->extended ? KVASER_MSG_EXT : 0);
    return result == 0 ? 0 : -1;
}

int kvaser_receive(int port, CanMessage* message) {
    KvaserState& k = ks();
    if (!kvaser_bind(0) || !k.port[port].open) return -1;
    long id = 0;
    unsigned dlc = 0;
    unsigned flags = 0;
    unsigned long time = 0;
    // canRead writes the payload straight into message data; any nonzero status makes the receive
    // fail.
    if (k.api.canRead(k.port[port].handle, &id, message->data, &dlc, &flags, &time) != 0) return -1;
    message->id = static_cast<uint32_t>(id);
    // The length is cast to uint8_t here; can_receive caps it at 8 afterwards.
    message->dlc = static_cast<uint8_t>(dlc);
    message->extended = (flags & KVASER_MSG_EXT) ? 1 : 0;
    message->remote = 0;
    // time is multiplied by 1000 into timestamp_us.
    message->timestamp_us = static_cast<uint64_t>(time) * 1000u;
    return 0;
}

int kvaser_port_open(int port) {
    return ks().port[port].open;
}

void kvaser_shutdown(void) {
    KvaserState& k = ks();
    if (!k.bound) return;
    for (int port = 0; port < CAN_PORT_COUNT; ++port)
        kvaser_close(port);
    // can_library_unbind keeps the retry pacing, so a failure recorded before the shutdown still
    // paces the next unforced bind.
    can_library_unbind(&kBinding);
}

const CanDriverApi kvaser_driver_api = {
    .bind = kvaser_bind,
    .open = kvaser_open,
    .close = kvaser_close,
    .set_bitrate = kvaser_set_bitrate,
    .set_bit_timing = set_bit_timing,
    .transmit = kvaser_transmit,
    .receive = kvaser_receive,
    .port_open = kvaser_port_open,
    .shutdown = kvaser_shutdown,
    .receive_may_close = 0,
};
