#include "host/can/CanTraceSetup.h"

#include <cstdio>
#include <memory>

#include "device/services/host_services.h"
#include "host/can/CanTap.h"
#include "host/can/CanTraceFile.h"

namespace pcsim {

namespace {
std::unique_ptr<CanTraceFile>& TraceFile() {
    static std::unique_ptr<CanTraceFile> file;
    return file;
}
} // namespace

void ApplyCanTraceOptions(const CommandLineOptions& options) {
    FinishCanTrace();
    CanTapInstall();
    if (options.canTrace.empty()) return;
    std::string error;
    // Virtual time costs nothing to wait in: a headless trace is complete.
    TraceFile() = CanTraceFile::Open(options.canTrace, &CanTapRingOf(TapReader::TraceFile),
                                     svc_clock_is_virtual() != 0, &error);
    if (!TraceFile()) std::fprintf(stderr, "pc-simulator: %s\n", error.c_str());
}

bool FinishCanTrace() {
    std::unique_ptr<CanTraceFile> file = std::move(TraceFile());
    if (!file) return true;
    std::string problem;
    if (file->Finish(&problem)) return true;
    std::fprintf(stderr, "pc-simulator: %s\n", problem.c_str());
    return false;
}

bool ReadCanTraceOption(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (v.empty()) {
        *error = "--can-trace needs a file name";
        return false;
    }
    // The file is only emptied at start, never replaced: a device such as
    // /dev/null will do.
    if (!CheckOutputFile("--can-trace", v, error)) return false;
    o->canTrace = v;
    return true;
}

} // namespace pcsim
