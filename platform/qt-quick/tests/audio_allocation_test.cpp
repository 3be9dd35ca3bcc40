// Counts heap allocations made by the sound chain once it is warmed up. This
// program replaces malloc and the global operator new with counting versions
// switched on per thread, so it is built without the sanitizers (which
// replace them too).

#include "platform/qt-quick/audio_pipeline.h"

#include "platform/qt-quick/tests/audio_measure.h"
#include "platform/qt-quick/tests/audio_pipeline_test_access.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

thread_local bool countingAllocations = false;
thread_local std::uint64_t allocationCount = 0;

void noteAllocation()
{
    if (countingAllocations) {
        ++allocationCount;
    }
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) {
        return ENOMEM;
    }
    *out = pointer;
    return 0;
}

void free(void* pointer)
{
    __libc_free(pointer);
}

} // extern "C"

void* operator new(std::size_t size)
{
    void* pointer = malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    void* pointer = aligned_alloc(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    free(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    free(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    free(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    free(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    free(pointer);
}

namespace fenk::audio {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kChannels = 2;
constexpr std::size_t kBlockFrames = 1024;

// The controls of block `i`: every kind of control moves, tempo, key, band
// gains and all three effects.
void changeControls(Pipeline& pipeline, std::size_t i, std::vector<double>& gains, bool changeKey)
{
    const double tempo = 0.5 + static_cast<double>(i % 11) * 0.1;
    const int key = changeKey ? static_cast<int>(i % 13) - 6 : 2;
    for (std::size_t band = 0; band < gains.size(); ++band) {
        gains[band] = static_cast<double>((i + band) % 25) - 12.0;
    }
    pipeline.setControls(tempo, key, gains);
    EffectsControls effects;
    effects.echoMix = static_cast<double>(i % 5) * 0.07;
    effects.echoDelayMilliseconds = 40.0 + static_cast<double>(i % 50) * 39.0;
    effects.reverbMix = static_cast<double>(i % 3) * 0.1;
    effects.reverbRoomSize = static_cast<double>(i % 4) * 0.25;
    effects.chorusMix = static_cast<double>(i % 7) * 0.03;
    effects.chorusRateHz = 0.1 + static_cast<double>(i % 9) * 0.3;
    effects.chorusDepthMilliseconds = static_cast<double>(i % 13);
    pipeline.setEffects(effects);
}

// Allocations made by `call` on this thread.
template <typename Call>
std::uint64_t allocationsOf(Call&& call)
{
    const std::uint64_t before = allocationCount;
    countingAllocations = true;
    call();
    countingAllocations = false;
    return allocationCount - before;
}

TEST(AudioPipelineAllocation, WarmedUpBlocksAllocateNothing)
{
    struct Case {
        const char* name;
        bool changeKey;
        // SoundTouch designs a new anti-alias filter on the heap for every
        // new key, so only a held key keeps the control calls free too.
        bool controlsAllocateNothing;
    };
    const Case kCases[] = {
        {"tempo, gains and effects changing every block", false, true},
        {"the key changing too", true, false},
    };
    for (const Case& c : kCases) {
        const std::vector<float> block = test::sine(330.0, 0.6, kRate, kChannels, kBlockFrames);
        std::vector<double> gains(20);
        std::vector<float> out;
        Pipeline pipeline;
        pipeline.configure(kRate, kChannels);
        // Warm-up: SoundTouch and the output reach their working sizes.
        for (std::size_t i = 0; i < 300; ++i) {
            changeControls(pipeline, i, gains, c.changeKey);
            pipeline.processInto(block, out);
        }

        std::uint64_t processing = 0;
        std::uint64_t controls = 0;
        for (std::size_t i = 0; i < 1000; ++i) {
            controls += allocationsOf([&] { changeControls(pipeline, i * 7 + 3, gains, c.changeKey); });
            processing += allocationsOf([&] { pipeline.processInto(block, out); });
        }
        EXPECT_EQ(processing, 0u) << c.name << ": processInto";
        if (c.controlsAllocateNothing) {
            EXPECT_EQ(controls, 0u) << c.name << ": setControls and setEffects";
        }
    }
}

TEST(AudioPipelineAllocation, TheEffectTailIsSizedByConfigure)
{
    EffectsControls effects;
    effects.echoMix = 0.28;
    effects.echoDelayMilliseconds = 2000.0;
    effects.reverbMix = 0.22;
    Pipeline pipeline;
    pipeline.setEffects(effects);
    pipeline.configure(kRate, kChannels);
    std::vector<float> out;
    const std::vector<float> block = test::sine(330.0, 0.6, kRate, kChannels, kBlockFrames);
    for (int i = 0; i < 20; ++i) {
        pipeline.processInto(block, out);
    }
    std::vector<float> tail;
    tail.reserve(2 * kRate * kChannels);
    EXPECT_EQ(allocationsOf([&] { PipelineTestAccess::appendEffectsTail(pipeline, tail); }), 0u);
    EXPECT_FALSE(tail.empty());
}

TEST(AudioPipelineAllocation, TheCounterSeesAllocations)
{
    allocationCount = 0;
    countingAllocations = true;
    auto* probe = new std::vector<float>(16);
    void* raw = std::malloc(8);
    countingAllocations = false;
    std::free(raw);
    delete probe;
    EXPECT_EQ(allocationCount, 3u) << "the vector object, its storage and the malloc";
}

} // namespace
} // namespace fenk::audio
