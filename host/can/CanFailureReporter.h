#pragma once
// Says why a CAN port did not open. The unit's own line ("KVASER: Failed to
// map CAN port 1 to Kvaser") names no cause; the device's back-ends keep
// the cause for each port (device/can/can_failure.h), and this reads it
// from a host thread: each cause once per port on stderr, as
// "pc-simulator: CAN port 1: <why>", and the current one for the status
// bar's tooltip. A cause that comes back (a library retried every 10 s) is
// not printed again.
#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "device/can/can_adapter.h"
#include "host/headless/HeadlessObserver.h"

namespace pcsim {

class CanFailureReporter {
  public:
    /* err: where new causes are printed; NULL prints nothing. */
    explicit CanFailureReporter(std::FILE* err) : err_(err) {}

    /* Read both ports' causes now; true when one changed since the last
     * poll. Cheap when nothing changed (one atomic load per port). */
    bool Poll();
    /* The port's current cause, "" while it is open or was never tried. */
    const std::string& Reason(int port) const { return reason_[port]; }

  private:
    std::FILE* err_;
    std::array<uint32_t, CAN_PORT_COUNT> version_{};
    std::array<std::string, CAN_PORT_COUNT> reason_;
    std::array<std::set<std::string>, CAN_PORT_COUNT> printed_;
};

/* A headless run polls the reporter after every main loop iteration. */
class CanFailureObserver : public HeadlessObserver {
  public:
    explicit CanFailureObserver(std::FILE* err) : reporter_(err) {}
    bool OnIteration(uint32_t, HeadlessRunner&) override {
        reporter_.Poll();
        return true;
    }
    /* After the run: a cause of a run without iterations. */
    void Poll() { reporter_.Poll(); }

  private:
    CanFailureReporter reporter_;
};

} // namespace pcsim
