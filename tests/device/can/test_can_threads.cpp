// The real tick and main loop on two threads, as the host runs them, with
// the fake bus busy on both ports: the tick queues numbered frames on both
// ports, which the main loop sends and the fake bus carries to the other
// port, where the main loop receives them; the main loop stores replies
// and mailbox frames that the tick reads. Every numbered frame must arrive
// once and in order on the other port. Under ThreadSanitizer (scripts/test
// --tsan) every hand-over is checked as well.
#include <atomic>
#include <thread>
#include <vector>

#include "device/can/can_fixture.h"
#include "device/can/remote_io.h"
#include "device/runtime/sys.h"

namespace {

class CanThreadsTest : public CanTest {};

// The numbered frames: a standard identifier from port 0, an extended one
// from port 1, the number in the first four data bytes.
constexpr uint32_t kFromPort0 = 0x300;
constexpr uint32_t kFromPort1 = 0x1300000;

uint32_t Number(const uint8_t* data) {
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
}

/* Numbers of the frames that arrived, per receiving port (main loop only
 * while the threads run). */
std::vector<uint32_t> g_arrived[CAN_PORT_COUNT];

void Arrived(int port, CanMessage* m) {
    if ((port == 1 && m->id == kFromPort0 && !m->extended) ||
        (port == 0 && m->id == kFromPort1 && m->extended)) {
        g_arrived[port].push_back(Number(m->data));
    }
}

TEST_F(CanThreadsTest, EveryFrameArrivesOnceAndInOrderWhileTheThreadsShareTheQueues) {
    svc_clock_use_monotonic();
    Canlib().keep_sent(0);
    Canlib().rio_reply(std::initializer_list<uint8_t>{5, 1, 0, 0, 0x00, 0x00, 0x80, 0x3F}.begin());
    Canlib().rio_reply(std::initializer_list<uint8_t>{6, 0, 0, 0, 0x00, 0x00, 0x48, 0x41}.begin());
    for (std::vector<uint32_t>& a : g_arrived)
        a.clear();
    sys_init();
    ASSERT_EQ(can_is_open(0) && can_is_open(1), 1) << "the start-up opens both ports";
    can_set_rx_hook(0, Arrived);
    can_set_rx_hook(1, Arrived);
    sys_app_thread_start();

    constexpr uint32_t kFrames = 3000; // per port
    std::atomic<bool> quit{false};
    std::atomic<bool> sent_all{false};
    std::atomic<int> iterations{0};
    std::atomic<int> ticks{0};
    std::thread tick([&] {
        uint32_t next[CAN_PORT_COUNT] = {0, 0};
        while (next[0] < kFrames || next[1] < kFrames) {
            sys_tick_isr();
            ++ticks;
            // Up to a few frames per port and tick, never into a full ring:
            // a full ring replaces its newest frame, which is a loss on
            // purpose (the ring stress test covers it).
            for (int port = 0; port < CAN_PORT_COUNT; ++port) {
                const CanRing& ring = device_memory.can.queue.tx[port];
                for (int i = 0;
                     i < 8 && next[port] < kFrames && can_ring_count(&ring) < CAN_RING_SLOTS - 20;
                     ++i) {
                    const uint32_t n = next[port]++;
                    const uint8_t data[8] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                             static_cast<uint8_t>(n >> 16),
                                             static_cast<uint8_t>(n >> 24)};
                    can_send(port, port == 0 ? kFromPort0 : kFromPort1, port == 1, 8, data);
                }
            }
            // Remote I/O outputs too, as the application's ticks send them.
            rio_set_output_duty(1, static_cast<uint8_t>(next[0]));
            std::this_thread::yield();
        }
        sent_all = true;
        while (!quit) {
            sys_tick_isr();
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread loop([&] {
        while (!quit) {
            sys_main_loop_step();
            mark_frame_shown();
            ++iterations;
        }
    });
    const uint8_t mailbox[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Traffic from outside as well, while the tick is sending.
    for (int i = 0; i < 3000 && (i < 20 || !sent_all); ++i) {
        Canlib().inject(0, 0x700, 0, mailbox, 8, 0);
        Canlib().inject(1, 0x1234567, 4, mailbox, 8, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Until everything sent has arrived (or a generous deadline).
    for (int i = 0; i < 5000; ++i) {
        if (sent_all && ticks > 200 && iterations > 50 && Canlib().pending(0) == 0 &&
            Canlib().pending(1) == 0 && can_ring_count(&device_memory.can.queue.tx[0]) == 0 &&
            can_ring_count(&device_memory.can.queue.tx[1]) == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A few more iterations take in what the last pass left in the rings.
    const int seen = iterations;
    while (iterations < seen + 3)
        std::this_thread::yield();
    quit = true;
    tick.join();
    loop.join();
    svc_clock_use_virtual(kEpochMs);

    for (int port = 0; port < CAN_PORT_COUNT; ++port) {
        SCOPED_TRACE(port == 0 ? "sent on port 0, arrived on port 1"
                               : "sent on port 1, arrived on port 0");
        const std::vector<uint32_t>& got = g_arrived[1 - port];
        EXPECT_EQ(got.size(), kFrames);
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != i;
        EXPECT_EQ(wrong, 0u) << "each number once, in order";
    }
    EXPECT_EQ(rio_analog(1), 1.0f);
    EXPECT_EQ(rio_supply(), 12.5f);
    uint8_t got[8] = {};
    EXPECT_EQ(can_mailbox_700_read(got), 8);
    EXPECT_EQ(got[7], 8);
}

} // namespace
