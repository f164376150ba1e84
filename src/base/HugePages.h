// Memory for large pictures and buffers, offered to the kernel as huge pages:
// filling a few megabytes then takes a few page faults instead of hundreds,
// which on this kind of virtual machine were most of the cost of the fill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeMemory {
    void operator()(void* p) const { std::free(p); }
};
using HugeBytes = std::unique_ptr<uint8_t[], FreeMemory>;

// bytes of memory, aligned and rounded up to 2 MB and offered as huge pages;
// ordinary memory when that cannot be had; null when there is none at all.
// Its contents are not cleared.
HugeBytes NewHugePages(size_t bytes);
