#include "keymap.h"

#include "crc32c.h"

#include "utf8.h"

#include <array>
#include <cassert>
#include <charconv>

namespace fenk_indexer {
namespace {

constexpr std::uint64_t kEmptyAddress = 0;  // final, no transitions, output 0; never written
constexpr std::uint64_t kNoAddress = 1;     // "nothing compiled yet"; never in a file
// The registry trades exact minimisation for bounded memory: 10,000 buckets
// of the two most recently used nodes catch the suffixes that repeat in
// practice. Other builds must choose the same nodes to produce the same bytes.
constexpr std::size_t kRegistryBuckets = 10000;
constexpr std::size_t kRegistryWays = 2;
// Nodes with more transitions than this carry a 256-byte index so a lookup
// finds its transition in one step.
constexpr std::uint32_t kIndexThreshold = 32;

constexpr std::string_view kCommonInputs =
    "te/oasripcnw.hlm-du012g=:bf3y5&_4v9678k%?xCDASFIBEjPTzRNM+LOqHG";

constexpr std::array<std::uint8_t, 256> makeCommonCodes()
{
    std::array<std::uint8_t, 256> codes{};
    for (std::size_t i = 0; i < kCommonInputs.size(); ++i) {
        codes[static_cast<std::uint8_t>(kCommonInputs[i])] = static_cast<std::uint8_t>(i + 1);
    }
    return codes;
}
constexpr std::array<std::uint8_t, 256> kCommonCodes = makeCommonCodes();

std::uint8_t commonInput(std::uint8_t code)
{
    return static_cast<std::uint8_t>(kCommonInputs[code - 1]);
}

namespace messages {
constexpr std::string_view kDuplicate = "Error inserting duplicate key: '";
constexpr std::string_view kOutOfOrder = "Error inserting out-of-order key: '";
constexpr std::string_view kOutOfOrderPrevious = "'. (Previous key was '";
constexpr std::string_view kOutOfOrderTail = "'.) Keys must be inserted in lexicographic order.";
constexpr std::string_view kFormatHead = "Error opening FST with size ";
constexpr std::string_view kFormatTail =
    " bytes: An unknown error occurred. This usually means you're trying to read data that "
    "isn't actually an encoded FST.";
constexpr std::string_view kVersionHead = "Error opening FST: expected API version ";
constexpr std::string_view kVersionMiddle = ", got API version ";
constexpr std::string_view kVersionTail =
    ". The file is either not a key map or was written by an incompatible writer; "
    "regenerate it.";
constexpr std::string_view kChecksumHead = "Error opening FST: checksum mismatch (stored ";
constexpr std::string_view kChecksumMiddle = ", computed ";
constexpr std::string_view kChecksumTail = "); the key map is damaged; regenerate it.";
}  // namespace messages

std::string decimal(std::uint64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string hex32(std::uint32_t value)
{
    char buffer[16] = "0x";
    const auto end = std::to_chars(buffer + 2, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}


// Keys appear in messages as text, or as their byte values when they are
// not valid UTF-8.
std::string shownKey(std::string_view key)
{
    if (!fenk_tagloom::utf8::findFault(key)) {
        return std::string(key);
    }
    std::string shown = "[";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) {
            shown += ", ";
        }
        shown += decimal(static_cast<std::uint8_t>(key[i]));
    }
    shown += "]";
    return shown;
}

std::uint8_t widthOf(std::uint64_t value)
{
    std::uint8_t width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) {
        ++width;
    }
    return width;
}

void putUint(std::vector<std::uint8_t>& out, std::uint64_t value, std::uint8_t width)
{
    for (std::uint8_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint64_t readLe(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

bool sameNode(const KeyMapBuilder::Node& a, const KeyMapBuilder::Node& b)
{
    return a.isFinal == b.isFinal && a.finalOutput == b.finalOutput && a.transitions == b.transitions;
}

std::size_t bucketOf(const KeyMapBuilder::Node& node)
{
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&](std::uint64_t v) { h = (h ^ v) * kPrime; };
    mix(node.isFinal ? 1 : 0);
    mix(node.finalOutput);
    for (const KeyMapTransition& t : node.transitions) {
        mix(t.input);
        mix(t.output);
        mix(t.target);
    }
    return static_cast<std::size_t>(h % kRegistryBuckets);
}

IndexError formatError(std::size_t size)
{
    return failure(std::string(messages::kFormatHead) + decimal(size) + std::string(messages::kFormatTail));
}

}  // namespace

KeyMapBuilder::KeyMapBuilder()
    : m_lastAddress(kNoAddress)
{
    putUint(m_out, kKeyMapVersion, 8);
    putUint(m_out, 0, 8);
    m_stack.push_back(Unfinished{});
}

Status KeyMapBuilder::insert(std::string_view key, std::uint64_t value)
{
    if (m_hasPrevious) {
        if (key == m_previous) {
            return failure(std::string(messages::kDuplicate) + shownKey(key) + "'.");
        }
        if (key < m_previous) {
            return failure(std::string(messages::kOutOfOrder) + shownKey(key) +
                           std::string(messages::kOutOfOrderPrevious) + shownKey(m_previous) +
                           std::string(messages::kOutOfOrderTail));
        }
    }
    m_previous.assign(key);
    m_hasPrevious = true;
    if (key.empty()) {
        // Only the first key can be empty.
        m_stack[0].node.isFinal = true;
        m_stack[0].node.finalOutput = value;
        m_keys = 1;
        return okStatus();
    }

    // Walk the shared prefix, pushing each pending output down to what the
    // new key can share and moving the surplus one level deeper.
    std::size_t depth = 0;
    while (depth < key.size()) {
        Unfinished& at = m_stack[depth];
        if (!at.hasLast || at.lastInput != static_cast<std::uint8_t>(key[depth])) {
            break;
        }
        const std::uint64_t common = std::min(at.lastOutput, value);
        const std::uint64_t surplus = at.lastOutput - common;
        at.lastOutput = common;
        value -= common;
        ++depth;
        if (surplus != 0) {
            Unfinished& below = m_stack[depth];
            if (below.node.isFinal) {
                below.node.finalOutput += surplus;
            }
            for (KeyMapTransition& t : below.node.transitions) {
                t.output += surplus;
            }
            if (below.hasLast) {
                below.lastOutput += surplus;
            }
        }
    }

    ++m_keys;
    compileFrom(depth);
    Unfinished& top = m_stack.back();
    assert(!top.hasLast);
    top.hasLast = true;
    top.lastInput = static_cast<std::uint8_t>(key[depth]);
    top.lastOutput = value;
    for (std::size_t i = depth + 1; i < key.size(); ++i) {
        Unfinished next;
        next.hasLast = true;
        next.lastInput = static_cast<std::uint8_t>(key[i]);
        m_stack.push_back(std::move(next));
    }
    Unfinished end;
    end.node.isFinal = true;
    m_stack.push_back(std::move(end));
    return okStatus();
}

std::vector<std::uint8_t> KeyMapBuilder::finish()
{
    compileFrom(0);
    Node root = std::move(m_stack.back().node);
    m_stack.pop_back();
    const std::uint64_t rootAddress = compile(std::move(root));
    putUint(m_out, m_keys, 8);
    putUint(m_out, rootAddress, 8);
    const std::uint32_t checksum = maskedCrc32c(m_out.data(), m_out.size());
    putUint(m_out, checksum, 4);
    return std::move(m_out);
}

void KeyMapBuilder::compileFrom(std::size_t depth)
{
    std::uint64_t address = kNoAddress;
    while (depth + 1 < m_stack.size()) {
        Unfinished popped = std::move(m_stack.back());
        m_stack.pop_back();
        if (address != kNoAddress && popped.hasLast) {
            popped.node.transitions.push_back({popped.lastInput, popped.lastOutput, address});
        }
        address = compile(std::move(popped.node));
    }
    Unfinished& top = m_stack.back();
    if (address != kNoAddress && top.hasLast) {
        top.node.transitions.push_back({top.lastInput, top.lastOutput, address});
        top.hasLast = false;
    }
}

std::uint64_t KeyMapBuilder::compile(Node&& node)
{
    if (node.isFinal && node.transitions.empty() && node.finalOutput == 0) {
        return kEmptyAddress;
    }
    static_assert(std::tuple_size_v<decltype(m_registry)::mapped_type> == kRegistryWays);
    auto& bucket = m_registry[bucketOf(node)];
    for (std::size_t way = 0; way < kRegistryWays; ++way) {
        if (bucket[way].address != kNoAddress && sameNode(bucket[way].node, node)) {
            // Most recently used first.
            for (std::size_t k = way; k > 0; --k) {
                std::swap(bucket[k], bucket[k - 1]);
            }
            return bucket[0].address;
        }
    }
    for (std::size_t k = kRegistryWays - 1; k > 0; --k) {
        std::swap(bucket[k], bucket[k - 1]);
    }
    write(node);
    m_lastAddress = m_out.size() - 1;
    bucket[0].address = m_lastAddress;
    bucket[0].node = std::move(node);
    return m_lastAddress;
}

void KeyMapBuilder::write(const Node& node)
{
    const std::uint64_t start = m_out.size();
    const auto delta = [start](std::uint64_t target) {
        return target == kEmptyAddress ? 0 : start - target;
    };
    if (node.transitions.size() == 1 && !node.isFinal) {
        const KeyMapTransition& t = node.transitions[0];
        const std::uint8_t code = kCommonCodes[t.input];
        if (t.target == m_lastAddress && t.output == 0) {
            if (code == 0) {
                m_out.push_back(t.input);
            }
            m_out.push_back(static_cast<std::uint8_t>(0xC0u | code));
            return;
        }
        const std::uint8_t outputWidth = t.output == 0 ? 0 : widthOf(t.output);
        if (outputWidth > 0) {
            putUint(m_out, t.output, outputWidth);
        }
        const std::uint8_t deltaWidth = widthOf(delta(t.target));
        putUint(m_out, delta(t.target), deltaWidth);
        m_out.push_back(static_cast<std::uint8_t>(deltaWidth << 4 | outputWidth));
        if (code == 0) {
            m_out.push_back(t.input);
        }
        m_out.push_back(static_cast<std::uint8_t>(0x80u | code));
        return;
    }

    const std::size_t n = node.transitions.size();
    std::uint8_t deltaWidth = 0;
    std::uint8_t outputWidth = widthOf(node.finalOutput);
    bool anyOutput = node.finalOutput != 0;
    for (const KeyMapTransition& t : node.transitions) {
        deltaWidth = std::max(deltaWidth, widthOf(delta(t.target)));
        outputWidth = std::max(outputWidth, widthOf(t.output));
        anyOutput = anyOutput || t.output != 0;
    }
    if (!anyOutput) {
        outputWidth = 0;
    }
    if (anyOutput) {
        if (node.isFinal) {
            putUint(m_out, node.finalOutput, outputWidth);
        }
        for (std::size_t i = n; i-- > 0;) {
            putUint(m_out, node.transitions[i].output, outputWidth);
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        putUint(m_out, delta(node.transitions[i].target), deltaWidth);
    }
    for (std::size_t i = n; i-- > 0;) {
        m_out.push_back(node.transitions[i].input);
    }
    if (n > kIndexThreshold) {
        std::array<std::uint8_t, 256> index;
        index.fill(255);
        for (std::size_t i = 0; i < n; ++i) {
            index[node.transitions[i].input] = static_cast<std::uint8_t>(i);
        }
        m_out.insert(m_out.end(), index.begin(), index.end());
    }
    m_out.push_back(static_cast<std::uint8_t>(deltaWidth << 4 | outputWidth));
    const bool countInState = n >= 1 && n <= 63;
    if (!countInState) {
        m_out.push_back(static_cast<std::uint8_t>(n == 256 ? 1 : n));
    }
    m_out.push_back(static_cast<std::uint8_t>((node.isFinal ? 0x40u : 0u) | (countInState ? n : 0u)));
}

Result<KeyMap> KeyMap::open(std::vector<std::uint8_t> bytes)
{
    const std::size_t size = bytes.size();
    if (size < kKeyMapSmallestBytes) {
        return formatError(size);
    }
    KeyMap map;
    map.m_version = readLe(bytes, 0, 8);
    if (map.m_version < 1 || map.m_version > kKeyMapVersion) {
        return failure(std::string(messages::kVersionHead) + decimal(kKeyMapVersion) +
                       std::string(messages::kVersionMiddle) + decimal(map.m_version) +
                       std::string(messages::kVersionTail));
    }
    const std::size_t trailerEnd = map.m_version >= 3 ? size - 4 : size;
    map.m_type = readLe(bytes, 8, 8);
    map.m_root = readLe(bytes, trailerEnd - 8, 8);
    map.m_keys = readLe(bytes, trailerEnd - 16, 8);
    map.m_nodesEnd = trailerEnd - 16;
    if (map.m_root == kEmptyAddress) {
        if (map.m_version != 3 || size != kKeyMapSmallestBytes) {
            return formatError(size);
        }
    } else if (map.m_root < kKeyMapHeaderBytes || map.m_root >= map.m_nodesEnd) {
        // A root outside the node area cannot be decoded; refuse it here
        // rather than on the first walk.
        return formatError(size);
    }
    if (map.m_version >= 3) {
        // Verified on open: a damaged map would otherwise pass the loader's
        // checks and answer searches with keys and values nobody wrote.
        const std::uint32_t stored = static_cast<std::uint32_t>(readLe(bytes, size - 4, 4));
        const std::uint32_t computed = maskedCrc32c(bytes.data(), size - 4);
        if (stored != computed) {
            return failure(std::string(messages::kChecksumHead) + hex32(stored) +
                           std::string(messages::kChecksumMiddle) + hex32(computed) +
                           std::string(messages::kChecksumTail));
        }
    }
    map.m_bytes = std::move(bytes);
    return map;
}

std::uint64_t KeyMap::readUint(std::uint64_t at, std::uint8_t width) const
{
    return readLe(m_bytes, static_cast<std::size_t>(at), width);
}

bool KeyMap::node(std::uint64_t address, KeyMapNode& out) const
{
    out = KeyMapNode{};
    out.address = address;
    if (address == kEmptyAddress) {
        out.isFinal = true;
        return true;
    }
    if (address < kKeyMapHeaderBytes || address >= m_nodesEnd) {
        return false;
    }
    // Positions are checked before use: every area must begin at or above
    // the first node byte.
    const auto below = [](std::uint64_t at, std::uint64_t need) {
        return at >= kKeyMapHeaderBytes + need;
    };
    const std::uint8_t state = m_bytes[address];
    const std::uint8_t code = state & 0x3Fu;
    std::uint64_t at = address;  // lowest byte consumed so far
    if ((state & 0x80u) != 0) {
        out.single = true;
        out.count = 1;
        if (code != 0) {
            out.only.input = commonInput(code);
        } else {
            if (!below(at, 1)) {
                return false;
            }
            --at;
            out.only.input = m_bytes[at];
        }
        if ((state & 0x40u) != 0) {
            out.start = at;
            if (!below(out.start, 1)) {
                return false;
            }
            out.only.target = out.start - 1;
            return true;
        }
        if (!below(at, 1)) {
            return false;
        }
        --at;
        const std::uint8_t pack = m_bytes[at];
        out.deltaWidth = pack >> 4;
        out.outputWidth = pack & 0x0Fu;
        if (out.deltaWidth < 1 || out.deltaWidth > 8 || out.outputWidth > 8 ||
            !below(at, std::uint64_t{out.deltaWidth} + out.outputWidth)) {
            return false;
        }
        out.start = at - out.deltaWidth - out.outputWidth;
        const std::uint64_t delta = readUint(at - out.deltaWidth, out.deltaWidth);
        out.only.output = out.outputWidth == 0 ? 0 : readUint(out.start, out.outputWidth);
        if (delta > out.start) {
            return false;
        }
        out.only.target = delta == 0 ? kEmptyAddress : out.start - delta;
        return true;
    }

    out.isFinal = (state & 0x40u) != 0;
    std::uint32_t n = code;
    if (n == 0) {
        if (!below(at, 1)) {
            return false;
        }
        --at;
        n = m_bytes[at] == 1 ? 256 : m_bytes[at];
    }
    out.count = n;
    if (!below(at, 1)) {
        return false;
    }
    --at;
    const std::uint8_t pack = m_bytes[at];
    out.deltaWidth = pack >> 4;
    out.outputWidth = pack & 0x0Fu;
    if (out.deltaWidth > 8 || out.outputWidth > 8 || (n > 0 && out.deltaWidth == 0)) {
        return false;
    }
    if (n > kIndexThreshold && m_version >= 2) {
        if (!below(at, 256)) {
            return false;
        }
        at -= 256;
        out.hasIndex = true;
        out.indexStart = at;
    }
    const std::uint64_t need = std::uint64_t{n} * (1u + out.deltaWidth + out.outputWidth) +
                               (out.isFinal ? out.outputWidth : 0u);
    if (!below(at, need)) {
        return false;
    }
    out.inputsTop = at - 1;
    out.deltasEnd = at - n;
    out.outputsEnd = out.deltasEnd - std::uint64_t{n} * out.deltaWidth;
    out.start = at - need;
    if (out.isFinal && out.outputWidth > 0) {
        out.finalOutput = readUint(out.start, out.outputWidth);
    }
    return true;
}

bool KeyMap::transition(const KeyMapNode& node, std::uint32_t i, KeyMapTransition& out) const
{
    if (node.single) {
        out = node.only;
        return true;
    }
    out.input = m_bytes[node.inputsTop - i];
    const std::uint64_t delta =
        readUint(node.deltasEnd - std::uint64_t{i + 1} * node.deltaWidth, node.deltaWidth);
    out.output = node.outputWidth == 0
                     ? 0
                     : readUint(node.outputsEnd - std::uint64_t{i + 1} * node.outputWidth, node.outputWidth);
    if (delta > node.start) {
        return false;
    }
    out.target = delta == 0 ? kEmptyAddress : node.start - delta;
    return true;
}

std::uint32_t KeyMap::find(const KeyMapNode& node, std::uint8_t input) const
{
    if (node.single) {
        return node.only.input == input ? 0 : 1;
    }
    if (node.hasIndex) {
        const std::uint32_t i = m_bytes[node.indexStart + input];
        return i < node.count ? i : node.count;
    }
    for (std::uint32_t i = 0; i < node.count; ++i) {
        if (m_bytes[node.inputsTop - i] == input) {
            return i;
        }
    }
    return node.count;
}

KeyLookupResult KeyMap::get(std::string_view key) const
{
    KeyMapNode at;
    if (!node(m_root, at)) {
        return {KeyLookup::Damaged, 0};
    }
    std::uint64_t value = 0;
    for (const char c : key) {
        const std::uint32_t i = find(at, static_cast<std::uint8_t>(c));
        if (i >= at.count) {
            return {KeyLookup::Missing, 0};
        }
        KeyMapTransition t;
        if (!transition(at, i, t) || !node(t.target, at)) {
            return {KeyLookup::Damaged, 0};
        }
        value += t.output;
    }
    if (!at.isFinal) {
        return {KeyLookup::Missing, 0};
    }
    return {KeyLookup::Found, value + at.finalOutput};
}

}  // namespace fenk_indexer
