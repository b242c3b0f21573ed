#pragma once
// The latest-value channel: one slot, a version counter and a closed mark. No queue.
//
// A send replaces the value and advances the version; it fails (the value is dropped)
// when no receiver is left. Receivers can be cloned (copied); each copy remembers the
// version it last marked as seen. Values nobody read are simply overwritten.
// When the last sender is gone the channel is closed; receivers still read the last value.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <utility>

namespace lanewatch {

namespace detail {
template <class T>
struct ChannelState {
    explicit ChannelState(T initial) : value(std::move(initial)) {}
    mutable std::shared_mutex lock;  // guards value and version
    T value;
    std::uint64_t version = 0;
    std::size_t senders = 1;    // guarded by wake_lock
    std::size_t receivers = 1;  // guarded by wake_lock
    bool closed = false;        // guarded by wake_lock
    std::mutex wake_lock;
    std::condition_variable_any wake;
};
}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
public:
    Sender(const Sender& other) : state_(other.state_) { add_ref(); }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Replaces the value and marks it new for every receiver, even when it equals the old
    // one. Returns false, dropping the value, when no receiver is left.
    bool send(T value) {
        {
            std::lock_guard wl(state_->wake_lock);
            if (state_->receivers == 0) return false;
        }
        {
            std::unique_lock guard(state_->lock);
            state_->value = std::move(value);
            ++state_->version;
        }
        std::lock_guard wl(state_->wake_lock);
        state_->wake.notify_all();
        return true;
    }

    bool has_receivers() const {
        std::lock_guard wl(state_->wake_lock);
        return state_->receivers > 0;
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(U initial);
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void add_ref() {
        std::lock_guard wl(state_->wake_lock);
        ++state_->senders;
    }
    void release() {
        if (!state_) return;
        std::lock_guard wl(state_->wake_lock);
        if (--state_->senders == 0) {
            state_->closed = true;
            state_->wake.notify_all();
        }
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver(const Receiver& other) : state_(other.state_), seen_(other.seen_) { add_ref(); }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver other) noexcept {
        std::swap(state_, other.state_);
        std::swap(seen_, other.seen_);
        return *this;
    }
    ~Receiver() { release(); }

    // A copy of the current value, taken under the read lock.
    T get() const {
        std::shared_lock guard(state_->lock);
        return state_->value;
    }

    // Runs `read` on the current value while holding the read lock; keep it short.
    template <class F>
    decltype(auto) with_value(F&& read) const {
        std::shared_lock guard(state_->lock);
        return std::forward<F>(read)(std::as_const(state_->value));
    }

    // True when a send happened since this receiver last marked the value seen.
    bool changed() const {
        std::shared_lock guard(state_->lock);
        return state_->version != seen_;
    }

    void mark_seen() {
        std::shared_lock guard(state_->lock);
        seen_ = state_->version;
    }

    // Copies the value out and marks it seen in one step.
    T get_and_mark_seen() {
        std::shared_lock guard(state_->lock);
        seen_ = state_->version;
        return state_->value;
    }

    bool closed() const {
        std::lock_guard wl(state_->wake_lock);
        return state_->closed;
    }

    enum class WaitResult { Changed, Closed, Stopped, TimedOut };

    // Blocks until a send happens after the last mark_seen, the channel closes, or stop
    // is requested. A pending change is reported before a close.
    WaitResult wait_changed(std::stop_token stop) { return wait_until_changed(stop, std::nullopt); }

    template <class Rep, class Period>
    WaitResult wait_changed_for(std::stop_token stop, std::chrono::duration<Rep, Period> timeout) {
        return wait_until_changed(stop, std::chrono::steady_clock::now() + timeout);
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(U initial);
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    WaitResult wait_until_changed(std::stop_token stop,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock wl(state_->wake_lock);
        auto ready = [&] { return changed() || state_->closed; };
        bool ok = deadline ? state_->wake.wait_until(wl, stop, *deadline, ready)
                           : state_->wake.wait(wl, stop, ready);
        if (changed()) return WaitResult::Changed;
        if (state_->closed) return WaitResult::Closed;
        if (stop.stop_requested()) return WaitResult::Stopped;
        (void)ok;
        return WaitResult::TimedOut;
    }

    void add_ref() {
        std::lock_guard wl(state_->wake_lock);
        ++state_->receivers;
    }
    void release() {
        if (!state_) return;
        std::lock_guard wl(state_->wake_lock);
        --state_->receivers;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
    std::uint64_t seen_ = 0;
};

// A new channel holding `initial`; the receiver starts with the initial value seen.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(T initial) {
    auto state = std::make_shared<detail::ChannelState<T>>(std::move(initial));
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace lanewatch
