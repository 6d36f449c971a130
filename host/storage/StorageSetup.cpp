/*
 * Reads the storage options (--root, --usb-insert, --usb-eject) into CommandLineOptions and
 * readies the storage base before a run. PrepareStorageBase creates the base, checks that it is a
 * directory and proves it writable with a probe file. ApplyStorageOptions hands the base to the
 * device's fs layer, and CreateStorageRoots makes any missing roots under it. ScheduleUsbStick
 * puts the stick actions on a HeadlessRunner's timeline, printing each failure and collecting it
 * for the exit status. An empty root means the working directory throughout.
 */
#include "host/storage/StorageSetup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "device/storage/fs.h"
#include "host/headless/HeadlessRunner.h"
#include "host/storage/UsbStick.h"

namespace pcsim {

namespace fs = std::filesystem;

namespace {
bool ReadTime(const char* option, const std::string& v, uint32_t* out, std::string* error) {
    if (!ParseMilliseconds(v, out)) {
        *error = std::string(option) + " takes a virtual time in whole milliseconds from 0 to " +
                 std::to_string(kMaxRunMs) + ", not '" + v + "'";
        return false;
    }
    return true;
}

/* The base as the messages show it: absolute, so that the default (the
 * working directory) says where it is. */
std::string Shown(const std::string& dir) {
    std::error_code ec;
    // An empty base becomes "." before it is made absolute; if that fails, the text as given is
    // shown.
    const fs::path absolute = fs::absolute(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    std::string text(1, '\''); // appended, not "'" + ...: see UsbStick.cpp
    text += ec ? dir : absolute.lexically_normal().string();
    text += '\'';
    return text;
}
} // namespace

bool ReadStorageRoot(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (v.empty()) {
        *error = "--root needs a directory";
        return false;
    }
    // The limit leaves room for the terminating character: a path of exactly FS_BASE_SIZE
    // characters is refused.
    if (v.size() >= FS_BASE_SIZE) {
        *error =
            "--root takes a path of at most " + std::to_string(FS_BASE_SIZE - 1) + " characters";
        return false;
    }
    o->root = v;
    return true;
}

bool ReadUsbInsert(const std::string& v, CommandLineOptions* o, std::string* error) {
    uint32_t ms = 0;
    if (!ReadTime("--usb-insert", v, &ms, error)) return false;
    o->usbInsertMs.push_back(ms);
    return true;
}

bool ReadUsbEject(const std::string& v, CommandLineOptions* o, std::string* error) {
    uint32_t ms = 0;
    if (!ReadTime("--usb-eject", v, &ms, error)) return false;
    // Each eject is checked only against the inserts read before it. The gap is an absolute
    // difference that avoids unsigned wrap-around: insert 5000 and eject 4700 give 300 ms.
    for (uint32_t insert : o->usbInsertMs) {
        const uint32_t gap = insert > ms ? insert - ms : ms - insert;
        if (gap >= kUsbActionGapMs) continue;
        *error = "--usb-insert " + std::to_string(insert) + " and --usb-eject " +
                 std::to_string(ms) + " are " + std::to_string(gap) +
                 " ms apart: the unit needs at least " + std::to_string(kUsbActionGapMs) +
                 " ms between an insert and an eject to see both";
        return false;
    }
    o->usbEjectMs.push_back(ms);
    return true;
}

std::string StorageBase(const CommandLineOptions& options) {
    return options.root;
}

bool PrepareStorageBase(const CommandLineOptions& options, std::string* error) {
    // The filesystem calls below need a real path, so an empty base is spelled ".".
    const std::string dir = StorageBase(options).empty() ? "." : StorageBase(options);
    std::error_code ec;
    // Succeeds without an error when the directory already exists.
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create the storage directory " + Shown(dir) + ": " + ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        *error = "the storage directory " + Shown(dir) + " is not a directory";
        return false;
    }
    // The only sure test of writing is to write: permissions, a read-only
    // mount or a full disk all show here.
    std::string probe = (fs::path(dir) / ".pc-simulator-write-test-XXXXXX").string();
    // mkstemp fills in the XXXXXX inside probe's own buffer, so the unlink below removes the file
    // it created.
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        *error =
            "cannot write into the storage directory " + Shown(dir) + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

void ApplyStorageOptions(const CommandLineOptions& options) {
    fs_set_base(StorageBase(options).c_str()); // its length was checked with the option
}

void CreateStorageRoots() {
    for (int root = 0; root < FS_ROOT_COUNT; ++root) {
        // Only the roots that are missing are made; existing ones are left as they are.
        if (!fs_dir_exists(root, "")) fs_make_root(root);
    }
}

void ScheduleUsbStick(HeadlessRunner* runner, const CommandLineOptions& options, UsbStick* stick,
                      std::vector<std::string>* failures) {
    // The outer lambda captures the locals by reference and is used only inside this function. The
    // scheduled closure copies stick, failures, ms and insert, so it stays valid after this
    // function returns.
    auto schedule = [&](uint32_t ms, bool insert) {
        runner->Schedule(ms, [stick, failures, ms, insert] {
            std::string error;
            if (insert ? stick->Insert(&error) : stick->Eject(&error)) return;
            const std::string what = std::string(insert ? "--usb-insert" : "--usb-eject") + " at " +
                                     std::to_string(ms) + " ms: " + error;
            std::fprintf(stderr, "pc-simulator: %s\n", what.c_str());
            failures->push_back(what);
        });
    };
    // First of all, at 0 ms (right after start-up, before the first tick):
    // the stick an earlier run left in.
    runner->Schedule(0, [stick, failures] {
        // Whether a stick was there does not matter here; only a failure is reported.
        bool announced = false;
        std::string error;
        if (stick->AnnounceIfInserted(&announced, &error)) return;
        const std::string what = "the USB stick left in by an earlier run: " + error;
        std::fprintf(stderr, "pc-simulator: %s\n", what.c_str());
        failures->push_back(what);
    });
    for (uint32_t ms : options.usbInsertMs)
        schedule(ms, true);
    for (uint32_t ms : options.usbEjectMs)
        schedule(ms, false);
}

} // namespace pcsim
