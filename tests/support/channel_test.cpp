/*
 * Tests a channel that holds one current value rather than a queue, where each receiver keeps its
 * own record of which change it has seen. A send overwrites the value and counts as a change; a
 * reader waits for a change, reads it and marks it seen before it waits again. Dropping the last
 * sender or receiver is what the other side notices, so the tests control lifetimes through
 * unique_ptr, inner scopes and thread closures. The later tests put the two ends on different
 * threads to check that waits wake up and values stay in order.
 */
#include "support/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using WaitResult = Receiver<int>::WaitResult;

TEST(Channel, SendReplacesTheValueAndEverySendIsAChange) {
    auto [tx, rx] = make_channel<int>(7);
    EXPECT_EQ(rx.get(), 7);
    EXPECT_FALSE(rx.changed());  // the initial value counts as seen

    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));  // unread values are overwritten, not queued
    EXPECT_TRUE(rx.changed());
    // The two sends count as one pending change for the reader: 1 is gone, 2 comes back, and
    // nothing is left unseen.
    EXPECT_EQ(rx.get_and_mark_seen(), 2);
    EXPECT_FALSE(rx.changed());

    EXPECT_TRUE(tx.send(2));  // equal value, still new
    EXPECT_TRUE(rx.changed());
    EXPECT_EQ(rx.with_value([](const int& v) { return v * 10; }), 20);
    rx.mark_seen();
    EXPECT_FALSE(rx.changed());
}

TEST(Channel, ClonesTrackTheirOwnSeenVersion) {
    auto [tx, rx] = make_channel<std::string>("a");
    tx.send("b");
    Receiver<std::string> clone = rx;  // inherits "not yet seen"
    EXPECT_TRUE(clone.changed());
    clone.mark_seen();
    EXPECT_FALSE(clone.changed());
    // Marking the clone must not touch the original, for which "b" is still new.
    EXPECT_TRUE(rx.changed());
    rx.mark_seen();
    tx.send("c");
    EXPECT_TRUE(rx.changed());
    EXPECT_TRUE(clone.changed());
}

TEST(Channel, SendFailsOnceEveryReceiverIsGone) {
    auto [tx, rx] = make_channel<int>(0);
    // Moving the receiver to the heap lets reset() end its life at a chosen point. The moved-from
    // rx must not count as a receiver, or the last two checks would fail.
    auto first = std::make_unique<Receiver<int>>(std::move(rx));
    auto second = std::make_unique<Receiver<int>>(*first);
    first.reset();
    EXPECT_TRUE(tx.has_receivers());
    EXPECT_TRUE(tx.send(1));
    second.reset();
    EXPECT_FALSE(tx.has_receivers());
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, ClosedOnlyWhenTheLastSenderDropsAndTheLastValueStaysReadable) {
    auto [tx, rx] = make_channel<int>(0);
    auto a = std::make_unique<Sender<int>>(std::move(tx));
    auto b = std::make_unique<Sender<int>>(*a);
    a->send(5);
    a.reset();
    // b is still alive, so losing one of the two senders must not close the channel.
    EXPECT_FALSE(rx.closed());
    b.reset();
    EXPECT_TRUE(rx.closed());
    EXPECT_EQ(rx.get(), 5);
    // A change made before the close is reported first, then the close.
    EXPECT_EQ(rx.wait_changed({}), WaitResult::Changed);
    rx.mark_seen();
    EXPECT_EQ(rx.wait_changed({}), WaitResult::Closed);
}

TEST(Channel, WaitWakesOnSendCloseAndStop) {
    {
        auto [tx, rx] = make_channel<int>(0);
        // The sender dies with the thread's closure right after its send. Changed is still the
        // right answer even if both happen before the wait looks, because a pending change goes
        // before the close.
        std::jthread sender([tx = std::move(tx)]() mutable {
            std::this_thread::sleep_for(20ms);
            tx.send(3);
        });
        EXPECT_EQ(rx.wait_changed({}), WaitResult::Changed);
        EXPECT_EQ(rx.get(), 3);
    }
    {
        auto [tx, rx] = make_channel<int>(0);
        std::jthread dropper([tx = std::move(tx)]() mutable {
            std::this_thread::sleep_for(20ms);
            // The local ends with the lambda, so the last sender goes without sending anything.
            Sender<int> gone = std::move(tx);
        });
        EXPECT_EQ(rx.wait_changed({}), WaitResult::Closed);
    }
    {
        // tx stays alive in this scope and sends nothing, so neither Closed nor Changed can end
        // the waits below.
        auto [tx, rx] = make_channel<int>(0);
        std::stop_source stop;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(20ms);
            stop.request_stop();
        });
        EXPECT_EQ(rx.wait_changed(stop.get_token()), WaitResult::Stopped);
        // A default token can't be stopped, which leaves the 10 ms limit as the way out.
        EXPECT_EQ(rx.wait_changed_for(std::stop_token{}, 10ms), WaitResult::TimedOut);
    }
}

// Several senders publish (sender, sequence) pairs while several receivers read; at the end
// one last value is sent and every sender dropped. Each receiver must see every sender's
// sequence only rise, and must read the last value before it learns of the close.
TEST(ChannelConcurrency, ValuesStayOrderedAndTheFinalValueIsNeverLost) {
    struct Stamp {
        int sender = -1;
        int seq = -1;
    };
    constexpr int kSenders = 4;
    constexpr int kReceivers = 4;
    constexpr int kSends = 5000;

    auto [tx, rx] = make_channel<Stamp>({});
    std::atomic<int> violations{0};
    std::vector<Stamp> last_seen(kReceivers);
    std::vector<std::jthread> receivers;
    for (int r = 0; r < kReceivers; ++r) {
        // Each receiver is copied here, before a sender thread exists, so it starts with the
        // initial value seen.
        receivers.emplace_back([&, r, mine = Receiver<Stamp>(rx)]() mutable {
            std::map<int, int> high;
            for (;;) {
                auto w = mine.wait_changed({});
                if (w == Receiver<Stamp>::WaitResult::Closed) break;
                Stamp s = mine.get_and_mark_seen();
                // A sender not met before starts at -1, so its sequence 0 passes. After 7, a 9 is
                // fine since values may be skipped, but 7 or 6 is a violation.
                auto& h = high.try_emplace(s.sender, -1).first->second;
                if (s.seq <= h && s.sender >= 0) ++violations;
                h = s.seq;
                // Each thread writes only its own slot, and the slots are read after the join, so
                // no lock is needed.
                last_seen[static_cast<std::size_t>(r)] = s;
            }
        });
    }
    {
        std::vector<std::jthread> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([s, mine = Sender<Stamp>(tx)]() mutable {
                for (int i = 0; i < kSends; ++i) mine.send({s, i});
            });
        }
    }
    // The sender threads were joined at the end of the block above, so nothing can overwrite this
    // value. Its sender number 4 is used by no thread, which run from 0 to 3.
    tx.send({kSenders, 0});
    { Sender<Stamp> last = std::move(tx); }
    receivers.clear();  // joins
    EXPECT_EQ(violations.load(), 0);
    for (const auto& s : last_seen) {
        EXPECT_EQ(s.sender, kSenders);
        EXPECT_EQ(s.seq, 0);
    }
}

}  // namespace
}  // namespace lanewatch
