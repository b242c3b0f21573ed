/*
 * Raises real signals in the test process and checks which stop reason the static
 * StopRequests::requested() reports, how long the object's handlers stay installed, and what a
 * second signal does. Cases that end the process or change how it treats a signal run inside
 * EXPECT_EXIT, in a child process.
 */
#include "platform/stop_requests.hpp"

#include <signal.h>

#include <csignal>

#include <gtest/gtest.h>

namespace lanewatch::platform {
namespace {

TEST(StopRequests, SignalsBecomeTheFirstRequestAndTheHandlersOfBeforeComeBack) {
    struct sigaction before {};
    // A null new action only reads the current one, so the later comparison holds whatever handler
    // was there before.
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    {
        StopRequests requests;
        EXPECT_EQ(StopRequests::requested(), StopReason::None);
        // A closed terminal hangs up more than once: each is the same request.
        std::raise(SIGHUP);
        std::raise(SIGHUP);
        EXPECT_EQ(StopRequests::requested(), StopReason::Hangup);
        std::raise(SIGTERM);  // caught, but the first request stands
        EXPECT_EQ(StopRequests::requested(), StopReason::Hangup);
    }
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    StopRequests again;  // a new one starts without a request
    EXPECT_EQ(StopRequests::requested(), StopReason::None);
    std::raise(SIGTERM);
    EXPECT_EQ(StopRequests::requested(), StopReason::Terminate);
}

TEST(StopRequestsDeathTest, ASecondSigtermEndsTheProcess) {
    // Only death by the second SIGTERM passes: exit code 3 means the first was not recorded, 0
    // that the second did not kill.
    EXPECT_EXIT(
        {
            StopRequests requests;
            std::raise(SIGTERM);
            if (StopRequests::requested() != StopReason::Terminate) std::_Exit(3);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopRequestsDeathTest, AnIgnoredSignalStaysIgnored) {
    // SIG_IGN has to be in place before the object is built, since building it is what installs
    // handlers.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            StopRequests requests;
            std::raise(SIGHUP);
            std::_Exit(StopRequests::requested() == StopReason::None ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lanewatch::platform
