// Why a CAN port did not open, as the user reads it: once per port and
// cause on stderr, from the reporter that the headless run and the window's
// status bar share (the program's whole output: CanOptions tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "device/can/can_failure.h"
#include "device/device_memory.h"
#include "host/can/CanFailureReporter.h"

namespace {

std::string ReadAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    return text;
}

TEST(CanFailureReporter, SaysEachCauseOncePerPort) {
    device_memory_reset();
    std::FILE* err = std::tmpfile();
    pcsim::CanFailureReporter reporter(err);
    EXPECT_FALSE(reporter.Poll()) << "nothing failed yet";

    can_failure_set(0, "first cause");
    can_failure_set(1, "first cause");
    EXPECT_TRUE(reporter.Poll());
    EXPECT_EQ(reporter.Reason(0), "first cause");
    can_failure_set(0, "first cause"); // the same cause again (a retry)
    EXPECT_FALSE(reporter.Poll());
    can_failure_set(0, ""); // opened
    EXPECT_TRUE(reporter.Poll());
    EXPECT_EQ(reporter.Reason(0), "");
    can_failure_set(0, "first cause"); // failed again for the same cause
    can_failure_set(1, "second cause");
    EXPECT_TRUE(reporter.Poll());

    EXPECT_EQ(ReadAll(err), "pc-simulator: CAN port 1: first cause\n"
                            "pc-simulator: CAN port 2: first cause\n"
                            "pc-simulator: CAN port 2: second cause\n");
    std::fclose(err);
    device_memory_reset();
}

} // namespace
