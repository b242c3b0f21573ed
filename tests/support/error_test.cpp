/*
 * Checks how an Error carries a typed kind, a numeric code and the messages of its causes. The
 * kind can be read back only through the enum type it was set with, and wrapping passes on the
 * cause's text but neither its kind nor its code.
 */
#include "support/error.hpp"

#include <cstdint>

#include <gtest/gtest.h>

namespace lanewatch {
namespace {

// Stopped and Denied both have the value 1, so a comparison of bare numbers would mix them up.
enum class Transport : std::uint8_t { Refused, Stopped };
enum class Disk : std::uint8_t { Full, Denied };

TEST(ErrorKind, IsReadBackOnlyAsTheEnumItWasGivenAs) {
    const Result<int> failed = fail(Transport::Stopped, "stopped");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind<Transport>(), Transport::Stopped);
    EXPECT_TRUE(failed.error().is(Transport::Stopped));
    EXPECT_FALSE(failed.error().is(Transport::Refused));
    // Same underlying value, other module's enum: no kind at all.
    EXPECT_EQ(failed.error().kind<Disk>(), std::nullopt);
    EXPECT_FALSE(failed.error().is(Disk::Denied));
    EXPECT_EQ(Error("plain").kind<Transport>(), std::nullopt);
}

TEST(ErrorKind, KindAndCodeAreNotInheritedByTheErrorThatWrapsIt) {
    const Error cause = Error("disk full").of_kind(Disk::Full).with_code(28);
    EXPECT_EQ(cause.code(), 28);
    const Error wrapper = Error("cannot save").caused_by(cause);
    EXPECT_EQ(wrapper.kind<Disk>(), std::nullopt);
    EXPECT_EQ(wrapper.code(), std::nullopt);
    EXPECT_EQ(wrapper.causes(), std::vector<std::string>{"disk full"});
    // The wrapper has a kind only because of_kind is called on the wrapper itself.
    const Error kept = Error("cannot save").caused_by(cause).of_kind(Disk::Full);
    EXPECT_TRUE(kept.is(Disk::Full));
}

}  // namespace
}  // namespace lanewatch
