/*
 * Polls each CAN port's failure cause, storing the text only when the device's version for that
 * port changes, and prints each distinct non-empty cause once per port.
 */
#include "host/can/CanFailureReporter.h"

#include "device/can/can_failure.h"

namespace pcsim {

bool CanFailureReporter::Poll() {
    bool changed = false;
    for (int port = 0; port < CAN_PORT_COUNT; ++port) {
        char text[CAN_FAILURE_TEXT_SIZE];
        const uint32_t version = can_failure_get(port, text, sizeof text);
        if (version == version_[port]) continue;
        version_[port] = version;
        if (reason_[port] == text) continue;
        reason_[port] = text;
        changed = true;
        // A cause already printed for this port is stored as current but not printed again.
        if (reason_[port].empty() || !printed_[port].insert(reason_[port]).second) continue;
        if (err_) {
            std::fprintf(err_, "pc-simulator: CAN port %d: %s\n", port + 1, text);
            std::fflush(err_);
        }
    }
    return changed;
}

} // namespace pcsim
