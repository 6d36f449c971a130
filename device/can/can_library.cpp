/*
 * Loads the vendor libraries of the CAN back-ends, binds their entry points from the table each
 * back-end provides, paces the retries of a failed binding and writes the mapping report lines. A
 * binding opens the file from the library directory first, then from the loader path, copies every
 * resolved symbol into the back-end's struct at its offset and runs the back-end's start only when
 * every required one was found. Each attempt's outcome and time go into the pacing, so unforced
 * calls retry a failed binding at most once per CAN_BIND_RETRY_MS.
 */
#include "device/can/can_library.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/device_memory.h"
#include "device/services/host_services.h"
#include "device/services/time_base.h"

static CanLibraryState& ls() {
    return device_memory.can.library;
}

void can_set_library_dir(const char* dir) {
    ls().dir[0] = '\0';
    // The directory is cleared first, so NULL or a path too long leaves the loader path alone to
    // search.
    if (!dir || std::strlen(dir) >= sizeof ls().dir) return;
    std::strcpy(ls().dir, dir);
}

void* can_library_open(const char* name, char* why, size_t size) {
    char in_dir[CAN_FAILURE_TEXT_SIZE] = "";
    if (ls().dir[0] != '\0') {
        char path[CAN_LIBRARY_DIR_MAX + 64];
        // A path that does not fit skips the directory silently: in_dir stays "" and the failure
        // text reads as if no directory were set.
        const int n = std::snprintf(path, sizeof path, "%s/%s", ls().dir, name);
        if (n > 0 && static_cast<size_t>(n) < sizeof path) {
            if (void* library = svc_library_open(path)) return library;
            // The loader's error from the directory attempt is saved before the second open can
            // replace it.
            std::snprintf(in_dir, sizeof in_dir, "%s", svc_library_error());
        }
    }
    if (void* library = svc_library_open(name)) return library;
    if (why && size > 0) {
        // The loader's own words say whether the file is missing or could
        // not be loaded (another architecture, a library it needs).
        if (in_dir[0] != '\0')
            std::snprintf(why, size,
                          "cannot load %s from --can-lib-dir %s (%s) nor from the loader path (%s)",
                          name, ls().dir, in_dir, svc_library_error());
        else
            std::snprintf(
                why, size,
                "cannot load %s from the loader path (%s); --can-lib-dir DIR looks in DIR "
                "first",
                name, svc_library_error());
    }
    return nullptr;
}

int can_bind_attempt_due(const CanBindPacing* pacing, int forced) {
    if (forced || !pacing->failed) return 1;
    // The unsigned difference stays right across a clock wrap: a failure at 4294967000 and a clock
    // of 9704 are 10000 ms apart, so an attempt is due.
    return sys_time_ms() - pacing->failed_at_ms >= CAN_BIND_RETRY_MS;
}

void can_bind_attempt_done(CanBindPacing* pacing, int bound) {
    pacing->failed = bound ? 0 : 1;
    pacing->failed_at_ms = sys_time_ms();
}

int can_library_bind(const CanLibraryBinding* binding, int forced) {
    // An already bound library returns 1 without touching the pacing.
    if (*binding->bound) return 1;
    if (!can_bind_attempt_due(binding->pacing, forced)) return 0;
    // The reset comes before the library is opened, so a failed attempt leaves every port in its
    // unbound state.
    binding->reset();
    char* reason = binding->pacing->reason;
    reason[0] = '\0';
    void* library = can_library_open(binding->file_name, reason, sizeof binding->pacing->reason);
    *binding->library = library;
    if (library) {
        bool complete = true;
        char* api = static_cast<char*>(binding->api);
        for (size_t i = 0; i < binding->entry_count; ++i) {
            const CanEntryPoint& e = binding->entry_points[i];
            void* fn = svc_library_symbol(library, e.name);
            if (!fn && e.required) {
                // Only the first missing required name goes into the reason; the loop still stores
                // every pointer, and the unbind below zeroes them all.
                if (complete)
                    std::snprintf(reason, sizeof binding->pacing->reason,
                                  "%s has no entry point %s: not the library this back-end needs, "
                                  "or a version too old",
                                  binding->file_name, e.name);
                complete = false;
            }
            // Each pointer is stored at its offset, NULL for an optional entry point the library
            // lacks.
            std::memcpy(api + e.offset, &fn, sizeof fn);
        }
        if (complete) {
            binding->start();
            *binding->bound = 1;
        } else {
            can_library_unbind(binding);
        }
    }
    // After a success the reason stays "", cleared above and written by can_library_open only on
    // failure.
    can_bind_attempt_done(binding->pacing, *binding->bound);
    return *binding->bound;
}

void can_library_unbind(const CanLibraryBinding* binding) {
    // The handle is passed to svc_library_close as it is, then forgotten.
    svc_library_close(*binding->library);
    *binding->library = nullptr;
    std::memset(binding->api, 0, binding->api_size);
    *binding->bound = 0;
}

void can_report(const char* fmt, ...) {
    char text[254];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // A long serial string is cut, but the report stays one line.
    if (n < 0) return;
    // On overflow the character before the NUL becomes the line feed: a 300-character line keeps
    // its first 252 characters, then the line feed.
    if (static_cast<size_t>(n) >= sizeof text) text[sizeof text - 2] = '\n';
    svc_debug_print("%s", text);
}

int can_report_failed_map(const char* backend, const char* target, int port, const char* reason) {
    // The port is reported one-based, so port 0 is printed as 1.
    can_report("%s: Failed to map CAN port %d to %s\n", backend, port + 1, target);
    can_failure_set(port, reason ? reason : "");
    return -1;
}
