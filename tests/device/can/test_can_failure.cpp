// Why a port did not open: every failed open keeps its cause for the host
// beside the unit's own "Failed to map" line, in words that name what is
// missing; an open that succeeds clears it.
#include <string>

#include "device/can/can_failure.h"
#include "device/can/can_fixture.h"

namespace {

class CanFailureTest : public CanTest {
  protected:
    static std::string Reason(int port) {
        char text[CAN_FAILURE_TEXT_SIZE];
        can_failure_get(port, text, sizeof text);
        return text;
    }
};

TEST_F(CanFailureTest, EachFailedOpenSaysWhy) {
    static const char kNoSerial[] = "XYZ";
    static const char kChannel7[] = "7";
    static const char kVcan[] = "vcan9";
    struct Case {
        const char* name;
        void (*arrange)();
        int32_t adapter;
        const char* selector;
        std::vector<std::string> says; // each part of the reason
    };
    const Case cases[] = {
        {"no library in the folder nor on the loader path",
         [] { can_set_library_dir("/nonexistent-pcsim"); },
         CAN_ADAPTER_KVASER,
         nullptr,
         {"cannot load libcanlib.so.1", "--can-lib-dir /nonexistent-pcsim",
          "/nonexistent-pcsim/libcanlib.so.1: cannot open shared object file", "loader path"}},
        {"no library folder given",
         [] { can_set_library_dir(nullptr); },
         CAN_ADAPTER_CANDO,
         nullptr,
         {"cannot load libCANdo.so from the loader path", "--can-lib-dir DIR"}},
        {"a library without an entry point",
         [] { can_set_library_dir(FakeLibDir("lib-incomplete").c_str()); },
         CAN_ADAPTER_KVASER,
         nullptr,
         {"libcanlib.so.1 has no entry point canWrite"}},
        {"a channel the library does not have",
         [] { Canlib().set_channels(2); },
         CAN_ADAPTER_KVASER,
         kChannel7,
         {"libcanlib.so.1 has no channel 7 (it reports 2)"}},
        {"the bus does not go on",
         [] { Canlib().force("canBusOn", -7); },
         CAN_ADAPTER_KVASER,
         nullptr,
         {"channel 0: canBusOn failed with status -7"}},
        {"no CANdo device at all",
         [] {},
         CAN_ADAPTER_CANDO,
         nullptr,
         {"libCANdo.so finds no CANdo device"}},
        {"no CANdo device with that serial",
         [] { Cando().add_device("AB12"); },
         CAN_ADAPTER_CANDO,
         kNoSerial,
         {"no CANdo device with the serial number XYZ (1 found)"}},
        // Without CAN support in the kernel the socket call fails; with it,
        // the interface is missing. Either way the call and the system's
        // words are named.
        {"an interface that is not there", [] {}, CAN_ADAPTER_SOCKETCAN, kVcan, {"vcan9"}},
        {"no interface named", [] {}, CAN_ADAPTER_SOCKETCAN, nullptr, {"no interface named"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_memory_reset();
        Canlib().reset();
        Cando().reset();
        can_set_library_dir(FakeLibDir().c_str());
        can_queues_init();
        c.arrange();
        can_set_adapter(0, c.adapter, c.selector);
        Debug().clear();
        EXPECT_EQ(can_open(0), -1);
        EXPECT_NE(Debug().find("Failed to map CAN port 1"), std::string::npos)
            << "the unit's own line stays: " << Debug();
        const std::string why = Reason(0);
        for (const std::string& part : c.says)
            EXPECT_NE(why.find(part), std::string::npos) << why;
        EXPECT_EQ(Reason(1), "") << "only the port that failed";
    }
}

TEST_F(CanFailureTest, AnOpenThatSucceedsClearsTheReasonAndEachChangeIsCounted) {
    Canlib().force("canBusOn", -7);
    EXPECT_EQ(can_open(1), -1);
    char text[CAN_FAILURE_TEXT_SIZE];
    const uint32_t failed = can_failure_get(1, text, sizeof text);
    EXPECT_NE(std::string(text), "");
    Canlib().force("canBusOn", 0);
    EXPECT_EQ(can_open(1), 0);
    EXPECT_GT(can_failure_get(1, text, sizeof text), failed);
    EXPECT_STREQ(text, "");

    // A reason longer than the text is cut, never overrun; a small buffer
    // gets what fits.
    const std::string longer(2 * CAN_FAILURE_TEXT_SIZE, 'x');
    can_failure_set(0, longer.c_str());
    can_failure_get(0, text, sizeof text);
    EXPECT_EQ(std::string(text), longer.substr(0, CAN_FAILURE_TEXT_SIZE - 1));
    char small[4];
    can_failure_get(0, small, sizeof small);
    EXPECT_STREQ(small, "xxx");
    EXPECT_EQ(can_failure_get(5, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

} // namespace
