// Runs with the slow-resolver shim preloaded (see CMakeLists.txt): name lookups of hosts
// under ".slow.test" take 20 s.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/http.hpp"
#include "testkit/testkit.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The preloaded shim comes before the sanitizer's runtime in the load order, which is
// harmless here: the shim allocates nothing.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }
#endif

namespace lanewatch {
namespace {

using namespace std::chrono_literals;

class SlowResolverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }
    void SetUp() override {
        ASSERT_NE(dlsym(RTLD_DEFAULT, "lanewatch_slow_resolver_loaded"), nullptr)
            << "the slow-resolver shim is not preloaded; run this test through ctest";
    }
};

// Neither a stop nor the connect time-out waits for a name lookup that is still running.
TEST_F(SlowResolverTest, StopAndConnectTimeoutDoNotWaitForTheLookup) {
    auto server = testkit::LoopbackServer::http();
    server->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server->start();
    const std::string slow_url = "http://service.slow.test:" + std::to_string(server->port()) + "/";

    HttpOptions stoppable;
    stoppable.connect_timeout = 60s;
    auto c = HttpClient::create(stoppable);
    ASSERT_TRUE(c.has_value());
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    auto started = std::chrono::steady_clock::now();
    auto stopped = c->get(slow_url, {}, stop.get_token());
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind<HttpFailureKind>(), HttpFailureKind::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // The client stays usable.
    auto direct = c->get(server->base_url() + "/");
    ASSERT_TRUE(direct.has_value()) << direct.error().message();
    EXPECT_EQ(direct->body, "ok");

    HttpOptions impatient;
    impatient.connect_timeout = 300ms;
    auto t = HttpClient::create(impatient);
    ASSERT_TRUE(t.has_value());
    started = std::chrono::steady_clock::now();
    auto timed_out = t->get(slow_url);
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_EQ(timed_out.error().kind<HttpFailureKind>(), HttpFailureKind::Connect) << timed_out.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace lanewatch
