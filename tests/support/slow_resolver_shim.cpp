// Preloaded into the resolver tests (Linux): a name lookup of a host under ".slow.test"
// sleeps for LANEWATCH_TEST_RESOLVER_DELAY_MS milliseconds (default 20000) and then answers
// for 127.0.0.1, like a name server that takes its time; every other lookup is passed on.

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo real_getaddrinfo() {
    static std::atomic<GetAddrInfo> real{nullptr};
    GetAddrInfo f = real.load();
    if (f == nullptr) {
        f = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
        real.store(f);
    }
    return f;
}

}  // namespace

extern "C" {

// Lets a test see that the shim is in place.
__attribute__((visibility("default"))) int lanewatch_slow_resolver_loaded() { return 1; }

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                                       addrinfo** res) {
    constexpr std::string_view suffix = ".slow.test";
    if (node != nullptr) {
        const std::string_view name(node);
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            const char* delay = std::getenv("LANEWATCH_TEST_RESOLVER_DELAY_MS");
            std::this_thread::sleep_for(std::chrono::milliseconds(delay != nullptr ? std::atol(delay) : 20000));
            node = "127.0.0.1";
        }
    }
    return real_getaddrinfo()(node, service, hints, res);
}

}  // extern "C"
