// A transmit ring under its two threads, as fast as they go: one thread
// queues numbered frames with can_send, the other takes them as the main
// loop's transmit pass does. The ring is full most of the time, so the
// newest frame is replaced again and again while the other thread is
// taking frames. Every frame must come out once, in order, whole, or be
// replaced by the frame sent right after it; none may be lost or sent
// twice. The sender knows which of its sends took the place of the frame
// before (the ring counts its replacements), so a frame written into a slot
// the other thread had already taken shows as a replacement whose victim
// was sent anyway.
//
// PCSIM_RING_STRESS_FRAMES sets the number of frames (default 20 million,
// enough that a replacement racing with the take of the same slot shows
// up in most runs of a ring without the protection).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "device/can/can_queue.h"
#include "device/device_memory.h"

namespace {

uint32_t FramesToSend() {
    const char* text = std::getenv("PCSIM_RING_STRESS_FRAMES");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<uint32_t>(n) : 20'000'000u;
}

/* Frame n: identifier n mod 2048, bytes 0-3 n, bytes 4-7 its complement, so
 * that a frame put together from two different sends is seen. */
void Encode(uint32_t n, uint8_t* data) {
    for (int i = 0; i < 4; ++i) {
        data[i] = static_cast<uint8_t>(n >> (8 * i));
        data[4 + i] = static_cast<uint8_t>(~n >> (8 * i));
    }
}

bool Decode(const CanMessage& m, uint32_t* n) {
    uint32_t value = 0, check = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(m.data[i]) << (8 * i);
        check |= static_cast<uint32_t>(m.data[4 + i]) << (8 * i);
    }
    *n = value;
    return check == ~value && m.id == (value & 0x7FF) && m.dlc == 8 && !m.extended;
}

struct Received {
    explicit Received(uint32_t total) : seen(total, 0) {}
    std::vector<uint8_t> seen; // 1: frame n came out
    uint64_t frames = 0;
    uint64_t torn = 0;         // bytes of two sends, or a wrong identifier
    uint64_t out_of_order = 0; // a number not above the one before: repeated or late
    int64_t last = -1;
};

TEST(CanRingStress, EveryFrameComesOutOnceInOrderOrIsCountedAsReplaced) {
    device_memory_reset();
    can_queues_init();
    const uint32_t total = FramesToSend();

    std::atomic<bool> sent_all{false};
    Received got(total);
    std::vector<uint8_t> replaced_before(total, 0); // 1: send n took the place of frame n - 1
    std::thread taker([&] {
        CanMessage m{};
        for (;;) {
            const bool last_round = sent_all.load(std::memory_order_acquire);
            while (can_transmit_take(0, &m) == 1) {
                // Now and then let the ring fill up, so that replacements
                // happen however the two threads happen to be scheduled.
                if (got.frames % 65536 == 65535)
                    while (!sent_all.load(std::memory_order_acquire) &&
                           can_ring_count(&device_memory.can.queue.tx[0]) < CAN_RING_SLOTS - 1)
                        std::this_thread::yield();
                uint32_t n = 0;
                if (!Decode(m, &n)) {
                    ++got.torn;
                    continue;
                }
                if (static_cast<int64_t>(n) <= got.last || n >= total) {
                    ++got.out_of_order;
                    continue;
                }
                got.last = n;
                got.seen[n] = 1;
                ++got.frames;
            }
            if (last_round) return; // everything sent before the ring was found empty
        }
    });
    // A third thread wanting a core, so that the two are taken off theirs
    // at random points, in the middle of a send or a take among them.
    std::thread rival([&] {
        while (!sent_all.load(std::memory_order_acquire))
            std::this_thread::yield();
    });
    const CanRing& ring = device_memory.can.queue.tx[0];
    uint8_t data[8];
    for (uint32_t n = 0; n < total; ++n) {
        Encode(n, data);
        const uint64_t before = ring.replaced;
        can_send(0, n & 0x7FF, 0, 8, data);
        replaced_before[n] = ring.replaced != before;
    }
    sent_all.store(true, std::memory_order_release);
    taker.join();
    rival.join();

    const uint64_t replaced = ring.replaced;
    // Frame n - 1 is missing exactly when send n replaced it: a replaced
    // frame that came out anyway, or a missing one nobody replaced, is a
    // frame the ring lost.
    uint64_t lost = 0, replaced_yet_sent = 0;
    for (uint32_t n = 1; n < total; ++n) {
        if (replaced_before[n] && got.seen[n - 1]) ++replaced_yet_sent;
        if (!replaced_before[n] && !got.seen[n - 1]) ++lost;
    }
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(replaced_yet_sent, 0u) << "a frame written into a slot already taken is lost";
    EXPECT_EQ(replaced_before[0], 0) << "the first frame found an empty ring";
    EXPECT_EQ(got.torn, 0u);
    EXPECT_EQ(got.out_of_order, 0u);
    EXPECT_EQ(got.last, static_cast<int64_t>(total) - 1) << "the last frame is never replaced";
    EXPECT_EQ(got.frames + replaced, total)
        << got.frames << " taken, " << replaced << " replaced, of " << total;
    EXPECT_GT(replaced, 0u) << "the ring was never full: the test did not test the replacement";
}

} // namespace
