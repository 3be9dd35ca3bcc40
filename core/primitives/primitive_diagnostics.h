#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fenk::core {

// Which primitive rejected. The numbers appear in the JSON report and in
// stored diagnostics: never renumber.
enum class PrimitiveTarget : std::uint32_t {
    UnsignedToken = 1,
    SignedToken = 2,
    CountToken = 3,
    TabFields = 4,
    CacheEncode = 5,
    CacheDecode = 6,
    RecordBudget = 7,
    JsonEncode = 8,
    BooleanToken = 9,
    SaturatingSum = 10,
    BoundaryControls = 11,
    BoundaryChoice = 12,
    BoundaryBigEndian = 13,
    BoundaryBrand = 14,
    BoundaryMp3 = 15,
    BoundaryId3 = 16,
    BoundaryContains = 17,
    BoundaryBasename = 18,
    BoundarySpaces = 19,
    BoundaryDigit = 20,
    BoundaryCatalog = 21,
    BoundaryClampInt = 22,
    BoundaryFiniteClamp = 23,
    BoundaryIndex = 24,
    BoundaryFraction = 25,
    BoundaryThroughput = 26,
    BoundaryRounded = 27,
    BoundaryMask = 28,
    BoundaryExpand = 29,
    BoundaryMp4 = 30,
    CommandBytes = 31,
    FiniteNumber = 32,
    JsonMember = 33,
    JsonString = 34,
    TrackHeader = 35,
    TrackRow = 36,
    GenerationStringBudget = 37,
    CdgPacket = 38,
    RotationPlan = 39,
    KaraokeProvider = 40,
    KaraokeProviderFilename = 41,
    SessionInvariant = 42,
    HttpFrame = 43,
    OrderGraph = 44,
    GenerationTsv = 45,
    PcmBlock = 46,
    AudioFrames = 47,
};

inline constexpr std::uint32_t kPrimitiveTargetCount = 47;

// Why a primitive rejected. Interface numbers, like the targets.
enum class PrimitiveReason : std::uint32_t {
    InvalidArgument = 1,
    Empty = 2,
    InvalidStart = 3,
    InvalidByte = 4,
    Overflow = 5,
    TooLarge = 6,
    Mismatch = 7,
    CapacityMismatch = 8,
    BudgetExceeded = 9,
    InvalidContent = 10,
};

struct PrimitiveFailure {
    std::uint32_t target = 0;
    std::uint32_t reason = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
    std::uint64_t record = 0;

    bool operator==(const PrimitiveFailure&) const = default;
};

// A per-thread rejection report. Zero-initialised means nothing was rejected.
struct PrimitiveDiagnostics {
    std::uint64_t rejected = 0;
    std::array<std::uint64_t, kPrimitiveTargetCount> byTarget{};
    PrimitiveFailure first;

    bool operator==(const PrimitiveDiagnostics&) const = default;
};

// Makes `diagnostics` the calling thread's collector until the scope ends;
// then the previous collector is restored and this one is merged into it.
// Must end on the thread that opened it, in reverse order of opening.
class PrimitiveDiagnosticScope {
public:
    explicit PrimitiveDiagnosticScope(PrimitiveDiagnostics& diagnostics) noexcept;
    ~PrimitiveDiagnosticScope();
    PrimitiveDiagnosticScope(const PrimitiveDiagnosticScope&) = delete;
    PrimitiveDiagnosticScope& operator=(const PrimitiveDiagnosticScope&) = delete;

private:
    PrimitiveDiagnostics* m_previous;
    PrimitiveDiagnostics& m_diagnostics;
};

// Sets the calling thread's current record number (line, row) until the
// scope ends. Nests independently of diagnostic scopes.
class PrimitiveRecordScope {
public:
    explicit PrimitiveRecordScope(std::uint64_t record) noexcept;
    ~PrimitiveRecordScope();
    PrimitiveRecordScope(const PrimitiveRecordScope&) = delete;
    PrimitiveRecordScope& operator=(const PrimitiveRecordScope&) = delete;

private:
    std::uint64_t m_previous;
};

// Records one failure into the calling thread's collector; a thread without
// one, reason 0 or a target outside 1..47 records nothing. Never throws,
// never allocates.
void recordPrimitiveFailure(PrimitiveFailure failure) noexcept;

// Convenience for wrappers: the usual field order without naming the record.
void recordPrimitiveFailure(PrimitiveTarget target, std::uint32_t reason, std::uint64_t offset,
                            std::uint64_t length, std::uint64_t expected,
                            std::uint64_t actual) noexcept;

// The one-line JSON report: "rejected", the fields of the first failure,
// then "byTarget" with 47 counts. No spaces, no trailing newline.
std::string primitiveDiagnosticsJson(const PrimitiveDiagnostics& diagnostics);

// Folds `inner` into `outer` with the scope merge rule (the earliest failure
// wins, counts add with saturation). For fan-outs that collect per worker.
void mergePrimitiveDiagnostics(PrimitiveDiagnostics& outer, const PrimitiveDiagnostics& inner) noexcept;

} // namespace fenk::core
