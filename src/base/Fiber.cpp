#include "base/Fiber.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QORIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORIX_ASAN 1
#endif
#endif

#ifdef QORIX_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// makecontext passes only ints; the fiber being entered is handed over here.
thread_local TFiber* entering = nullptr;

} // namespace

TFiber::TFiber(std::size_t stackSize) : size_(stackSize)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    size_ = (size_ + page - 1) / page * page;
    // One guard page below the stack turns an overflow into a clean fault
    // instead of a write into whatever lies below.
    mappingSize_ = size_ + page;
    mapping_ = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        throw std::bad_alloc();
    }
    ::mprotect(mapping_, page, PROT_NONE);
    stack_ = static_cast<char*>(mapping_) + page;
}

TFiber::~TFiber()
{
    // A body still suspended here is abandoned with its stack: the objects on
    // it are not destroyed. The window only goes away between runs.
    if (mapping_) ::munmap(mapping_, mappingSize_);
}

bool TFiber::Start(std::function<void()> body)
{
    if (active_) return false;
    body_ = std::move(body);
    ::getcontext(&fiberContext_);
    fiberContext_.uc_stack.ss_sp = stack_;
    fiberContext_.uc_stack.ss_size = size_;
    fiberContext_.uc_link = nullptr;  // Entry never returns; it switches back itself
    ::makecontext(&fiberContext_, &TFiber::Entry, 0);
    active_ = true;
    entering = this;
    SwitchIn();
    return true;
}

void TFiber::Resume()
{
    if (!active_ || inside_) return;
    SwitchIn();
}

void TFiber::Suspend()
{
    if (!inside_) return;
    SwitchOut(false);
}

void TFiber::SwitchIn()
{
    inside_ = true;
#ifdef QORIX_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, stack_, size_);
    ::swapcontext(&callerContext_, &fiberContext_);
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
    ::swapcontext(&callerContext_, &fiberContext_);
#endif
    inside_ = false;
}

void TFiber::SwitchOut(bool ending)
{
#ifdef QORIX_ASAN
    // An ending fiber passes no place for its fake stack: it is released.
    __sanitizer_start_switch_fiber(ending ? nullptr : &fakeStack_, callerBottom_, callerSize_);
#endif
    if (ending) {
        ::setcontext(&callerContext_);
        return;  // not reached
    }
    ::swapcontext(&fiberContext_, &callerContext_);
#ifdef QORIX_ASAN
    __sanitizer_finish_switch_fiber(fakeStack_, &callerBottom_, &callerSize_);
#endif
}

void TFiber::Entry()
{
    TFiber* self = entering;
    entering = nullptr;
#ifdef QORIX_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &self->callerBottom_, &self->callerSize_);
#endif
    try {
        self->body_();
    } catch (...) {
        // Nothing may unwind past the fiber's first frame.
    }
    self->body_ = nullptr;
    self->active_ = false;
    self->SwitchOut(true);
}
