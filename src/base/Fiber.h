// A second stack on the same thread: a body that can stop half-way and be
// continued later from where it stopped. The player runs a scenario on it so
// that a pause or a transition step hands the thread back to the event loop
// instead of blocking it, and the run carries on when its timer is due.
#pragma once
#include <cstddef>
#include <functional>
#include <ucontext.h>

class TFiber {
public:
    explicit TFiber(std::size_t stackSize = 8u << 20);
    ~TFiber();
    TFiber(const TFiber&) = delete;
    TFiber& operator=(const TFiber&) = delete;

    // Runs body on the fiber's stack until it ends or suspends itself. Only
    // while no body is active; returns false (and does nothing) otherwise.
    // The body must not let an exception escape: it is caught and dropped.
    bool Start(std::function<void()> body);
    // From inside the body: back to whoever started or last resumed it.
    void Suspend();
    // From outside: continues a suspended body until it ends or suspends.
    void Resume();

    bool Active() const { return active_; }   // started and not yet ended
    bool Inside() const { return inside_; }   // the body is executing now

private:
    static void Entry();
    void SwitchIn();
    void SwitchOut(bool ending);

    std::size_t size_;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    void* stack_ = nullptr;
    ucontext_t fiberContext_{};
    ucontext_t callerContext_{};
    std::function<void()> body_;
    bool active_ = false;
    bool inside_ = false;
    // What the address sanitizer needs to follow the switches.
    void* fakeStack_ = nullptr;
    const void* callerBottom_ = nullptr;
    std::size_t callerSize_ = 0;
};
