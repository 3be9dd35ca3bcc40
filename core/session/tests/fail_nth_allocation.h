#pragma once

// Makes one allocation of the calling thread fail: the n-th after a
// `FailNthAllocation` guard opens. It replaces the global allocation
// functions, so it is included by exactly one file of a test program that is
// a program of its own.

#include <cstdlib>
#include <new>

namespace {

thread_local long t_failAt = -1;
thread_local long t_counted = 0;

void* allocate(std::size_t size)
{
    if (t_failAt >= 0 && t_counted++ == t_failAt) {
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// Fails the n-th allocation (from 0) of this thread while it lives.
class FailNthAllocation {
public:
    explicit FailNthAllocation(long n) noexcept
    {
        t_counted = 0;
        t_failAt = n;
    }
    ~FailNthAllocation() { t_failAt = -1; }
    FailNthAllocation(const FailNthAllocation&) = delete;
    FailNthAllocation& operator=(const FailNthAllocation&) = delete;

    // The n-th allocation was reached, so one failure was thrown.
    bool triggered() const noexcept { return t_counted > t_failAt; }
};

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
