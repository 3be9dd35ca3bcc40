#include "index.h"

#include "generation.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unordered_set>

namespace fenk_indexer {
namespace {

// Caps of what a load reads; each keeps a damaged or hostile generation from
// costing more memory or time than the largest real library.
constexpr std::uint64_t kInitialCharge = 64ull << 20;
constexpr std::uint64_t kPointerBytes = 4096;
constexpr std::uint64_t kManifestBytes = 1ull << 20;
constexpr std::uint32_t kManifestDepth = 32;
constexpr std::uint64_t kKeyMapBytes = 64ull << 20;
constexpr std::uint64_t kMaxKeys = 16000000;
constexpr std::uint64_t kPostingsFileBytes = 512ull << 20;
constexpr std::uint64_t kPostingsLineBytes = 4ull << 20;
constexpr std::uint64_t kMaxPostingLines = 16000000;
constexpr std::uint64_t kOrdinalsPerLine = 500000;
constexpr std::uint64_t kOrdinalsInAll = 32000000;
constexpr std::uint64_t kPostingKeyBytes = 65536;
constexpr std::uint64_t kTracksFileBytes = 256ull << 20;
constexpr std::uint64_t kTracksLineBytes = 1ull << 20;
constexpr std::uint64_t kMaxTracks = 500000;
constexpr std::uint64_t kTrackStringBytes = 256ull << 20;

namespace messages {
constexpr std::string_view kMissingMediaRoot = "missing mediaRoot in manifest";
constexpr std::string_view kInvalidSchema = "invalid index schema";
constexpr std::string_view kInvalidTrackCount = "invalid manifest track count";
constexpr std::string_view kTrackCountDisagrees = "manifest track count disagrees";
constexpr std::string_view kKeyCountDisagrees = "manifest key count disagrees";
constexpr std::string_view kUnknownTrack = "index posting references an unknown track";
constexpr std::string_view kInvalidPostingKey = "invalid index posting key";
constexpr std::string_view kKeyPostingDisagree = "index key and posting table disagree";
constexpr std::string_view kEmptyPosting = "empty index posting";
constexpr std::string_view kKeyPostingCounts = "index key and posting counts disagree";
constexpr std::string_view kMissingTrackHeader = "missing index track header";
constexpr std::string_view kInvalidTrackHeader = "invalid index track header";
constexpr std::string_view kInvalidTrackRow = "invalid index track row";
constexpr std::string_view kInvalidOrdinalOrPath = "invalid index track ordinal or media path";
constexpr std::string_view kDuplicatePath = "duplicate normalized media path";
constexpr std::string_view kDamagedKeyMap = "index key map is damaged";
constexpr std::string_view kNulInPath = "nul byte found in provided data at position: ";
}  // namespace messages

enum Stage : std::uint32_t {
    kStageBegun = 1,
    kStageDirectory = 2,
    kStageManifest = 3,
    kStageKeyMap = 4,
    kStagePostings = 5,
    kStageTracks = 6,
    kStageCrossChecks = 7,
    kStageGenerationPath = 8,
};

std::string joinedDir(const std::string& base, std::string_view name)
{
    std::string out = base;
    if (!out.empty() && out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool onlyWhiteSpace(std::string_view text)
{
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != ' ') {
            return false;
        }
    }
    return true;
}

// The last component of a joined path, whose trailing separator may
// survive; empty for "/", "." or a path ending in "..".
std::string_view fileNameOf(std::string_view path)
{
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name == "." || name == ".." ? std::string_view() : name;
}

// A file name splits at its last dot into stem and extension, unless that
// dot begins the name.
std::string_view stemOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string_view extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// Invalid UTF-8 sequences become U+FFFD.
std::string lossyUtf8(std::string_view rest)
{
    std::string out;
    while (true) {
        const Utf8Check check = utf8Check(rest);
        out.append(rest.substr(0, check.validUpTo));
        if (check.ok) {
            return out;
        }
        out.append("\xEF\xBF\xBD");
        const std::size_t skip = check.errorLength == 0 ? rest.size() - check.validUpTo : check.errorLength;
        rest.remove_prefix(check.validUpTo + skip);
    }
}

// Looks keys up one after another, resuming from the longest prefix a key
// shares with the one before: the posting table lists its keys in byte
// order, so neighbours share most of their path through the map and each
// node on it is decoded once per run of keys instead of once per key. The
// answers are those of `KeyMap::get`.
class PrefixWalk {
public:
    explicit PrefixWalk(const KeyMap& map)
        : m_map(map)
    {
    }

    KeyLookupResult get(std::string_view key)
    {
        if (m_path.empty()) {
            KeyMapNode root;
            if (!m_map.node(m_map.rootAddress(), root)) {
                return {KeyLookup::Damaged, 0};
            }
            m_path.push_back({root, 0});
        }
        std::size_t common = 0;
        const std::size_t shared = std::min(key.size(), m_key.size());
        while (common < shared && key[common] == m_key[common]) {
            ++common;
        }
        m_key.resize(common);
        m_path.resize(common + 1);
        for (std::size_t i = common; i < key.size(); ++i) {
            const Step at = m_path.back();
            const std::uint32_t t = m_map.find(at.node, static_cast<std::uint8_t>(key[i]));
            if (t >= at.node.count) {
                return {KeyLookup::Missing, 0};
            }
            KeyMapTransition transition;
            KeyMapNode next;
            if (!m_map.transition(at.node, t, transition) || !m_map.node(transition.target, next)) {
                return {KeyLookup::Damaged, 0};
            }
            m_path.push_back({next, at.value + transition.output});
            m_key.push_back(key[i]);
        }
        const Step& end = m_path.back();
        if (!end.node.isFinal) {
            return {KeyLookup::Missing, 0};
        }
        return {KeyLookup::Found, end.value + end.node.finalOutput};
    }

private:
    struct Step {
        KeyMapNode node;
        std::uint64_t value;  // outputs summed on the way to the node
    };
    const KeyMap& m_map;
    std::string m_key;         // the bytes walked so far
    std::vector<Step> m_path;  // the state after each prefix of m_key, the empty one first
};

}  // namespace

Status manifest_depth(const nlohmann::ordered_json& value, std::uint32_t depth)
{
    if (depth > kManifestDepth) {
        return resource::bound_error();
    }
    if (value.is_array() || value.is_object()) {
        for (const auto& item : value) {
            Status ok = manifest_depth(item, depth + 1);
            if (!ok.ok()) {
                return ok;
            }
        }
    }
    return okStatus();
}

Result<std::string> resolve_index_dir(const std::string& path)
{
    const std::string current = joinedDir(path, kCurrentFile);
    struct stat info;
    if (::stat(current.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return path;
        }
        return systemError(errno);
    }
    Result<std::string> text = read_control_file(current, kPointerBytes);
    if (!text.ok()) {
        return text.error();
    }
    Result<std::string> pointer = parseCurrentPointer(text.value());
    if (!pointer.ok()) {
        return pointer.error();
    }
    return joinedDir(path, pointer.value());
}

Result<std::vector<std::vector<std::uint32_t>>> load_postings(const std::string& dir, const KeyMap& keyMap,
                                                               resource::Reservation& reservation)
{
    std::vector<std::vector<std::uint32_t>> postings;
    std::uint64_t lineNumber = 0;
    std::uint64_t ordinalsInAll = 0;
    PrefixWalk walk(keyMap);
    Status read = resource::lines(
        joinedDir(dir, kPostingsFile), kPostingsLineBytes, kPostingsFileBytes,
        [&](std::string_view line) -> Status {
            const std::size_t tab = line.find('\t');
            const std::string_view key = line.substr(0, tab);
            if (key.empty() || key.size() > kPostingKeyBytes || key.find('\0') != std::string_view::npos) {
                return failure(std::string(messages::kInvalidPostingKey));
            }
            if (lineNumber >= kMaxPostingLines) {
                return resource::bound_error();
            }
            const KeyLookupResult found = walk.get(key);
            if (found.kind == KeyLookup::Damaged) {
                // Damage the open cannot see (a map without checksum) is an
                // internal failure, not a disagreement of the tables.
                diagnostic_outcome(kOutcomeInternal);
                return failure(std::string(messages::kDamagedKeyMap), kOutcomeInternal);
            }
            if (found.kind != KeyLookup::Found || found.value != lineNumber) {
                return failure(std::string(messages::kKeyPostingDisagree));
            }
            std::uint64_t count = 0;
            if (tab != std::string_view::npos) {
                count = 1;
                for (std::size_t i = tab + 1; i < line.size(); ++i) {
                    count += line[i] == '\t' ? 1 : 0;
                }
            }
            if (count == 0) {
                return failure(std::string(messages::kEmptyPosting));
            }
            if (count > kOrdinalsPerLine || ordinalsInAll + count > kOrdinalsInAll) {
                return resource::bound_error();
            }
            ordinalsInAll += count;
            Status charged = reservation.charge(8 * count + 48);
            if (!charged.ok()) {
                return charged;
            }
            std::vector<std::uint32_t> list;
            try {
                list.reserve(count);
            } catch (const std::bad_alloc&) {
                return resource::bound_error();
            }
            std::size_t start = tab + 1;
            for (std::uint64_t k = 0; k < count; ++k) {
                std::size_t stop = line.find('\t', start);
                if (stop == std::string_view::npos) {
                    stop = line.size();
                }
                Result<std::uint32_t> ordinal = parseOrdinal(line.substr(start, stop - start));
                if (!ordinal.ok()) {
                    return ordinal.error();
                }
                list.push_back(ordinal.value());
                start = stop + 1;
            }
            try {
                postings.push_back(std::move(list));
            } catch (const std::bad_alloc&) {
                return resource::bound_error();
            }
            ++lineNumber;
            return okStatus();
        });
    if (!read.ok()) {
        return read.error();
    }
    if (keyMap.keyCount() != lineNumber) {
        return failure(std::string(messages::kKeyPostingCounts));
    }
    return postings;
}

Result<std::vector<Track>> load_tracks(const std::string& dir, const std::string& mediaRoot,
                                       resource::Reservation& reservation)
{
    std::vector<Track> tracks;
    std::unordered_set<std::string> seen;
    std::uint64_t decodedBytes = 0;
    bool header = false;
    Status read = resource::lines(
        joinedDir(dir, kTracksFile), kTracksLineBytes, kTracksFileBytes, [&](std::string_view line) -> Status {
            if (!header) {
                if (line != kTrackHeader6 && line != kTrackHeader5) {
                    return failure(std::string(messages::kInvalidTrackHeader));
                }
                header = true;
                return okStatus();
            }
            if (tracks.size() >= kMaxTracks) {
                return resource::bound_error();
            }
            const std::vector<std::string_view> fields = splitTabs(line);
            for (const std::string_view f : fields) {
                Status ok = resource::field(f);
                if (!ok.ok()) {
                    return ok;
                }
            }
            if (fields.size() < 5 || fields.size() > 6) {
                return failure(std::string(messages::kInvalidTrackRow));
            }
            Result<std::uint32_t> ordinal = parseOrdinal(fields[0]);
            if (!ordinal.ok()) {
                return ordinal.error();
            }
            if (ordinal.value() != tracks.size() || fields[1].empty()) {
                return failure(std::string(messages::kInvalidOrdinalOrPath));
            }
            Track track;
            track.ordinal = ordinal.value();
            Result<std::string> media = resource::joined_path(mediaRoot, generation_tsv::decode(fields[1]));
            if (!media.ok()) {
                return media.error();
            }
            track.mediaPath = std::move(media.value());
            Result<std::string> cdg = resource::joined_path(mediaRoot, generation_tsv::decode(fields[2]));
            if (!cdg.ok()) {
                return cdg.error();
            }
            track.cdgPath = std::move(cdg.value());
            track.artist = generation_tsv::decode(fields[3]);
            track.title = generation_tsv::decode(fields[4]);
            const std::string_view fileName = fileNameOf(track.mediaPath);
            if (fields.size() == 6) {
                track.provider = providerCode(generation_tsv::decode(fields[5]));
            } else {
                // Tables without a provider column keep the code in the file name.
                track.provider = fileNameProvider(stemOf(fileName));
            }
            const std::uint64_t rowBytes = track.mediaPath.size() + track.cdgPath.size() + track.artist.size() +
                                           track.title.size() + track.provider.size() +
                                           extensionOf(fileName).size();
            decodedBytes += rowBytes;
            if (decodedBytes > kTrackStringBytes) {
                return resource::bound_error();
            }
            Status charged = reservation.charge(2 * rowBytes + 400);
            if (!charged.ok()) {
                return charged;
            }
            if (!seen.insert(track.mediaPath).second) {
                return failure(std::string(messages::kDuplicatePath));
            }
            try {
                tracks.push_back(std::move(track));
            } catch (const std::bad_alloc&) {
                return resource::bound_error();
            }
            return okStatus();
        });
    if (!read.ok()) {
        return read.error();
    }
    if (!header) {
        return failure(std::string(messages::kMissingTrackHeader));
    }
    return tracks;
}

Result<Index> load_index(const std::string& path)
{
    diagnostic_begin(kOperationOpen);
    resource::Reservation reservation(resource::kIndexReservationBytes, resource::kProcessReservationBytes);
    Status initial = reservation.charge(kInitialCharge);
    if (!initial.ok()) {
        return initial.error();
    }

    diagnostic_stage(kStageDirectory);
    Result<std::string> dir = resolve_index_dir(path);
    if (!dir.ok()) {
        return dir.error();
    }

    diagnostic_stage(kStageManifest);
    Result<std::string> manifestText = read_control_file(joinedDir(dir.value(), kManifestFile), kManifestBytes);
    if (!manifestText.ok()) {
        return manifestText.error();
    }
    nlohmann::ordered_json manifest;
    try {
        manifest = nlohmann::ordered_json::parse(manifestText.value());
    } catch (const nlohmann::json::exception& e) {
        return failure(e.what());
    }
    Status depth = manifest_depth(manifest, 0);
    if (!depth.ok()) {
        return depth.error();
    }
    if (!manifest.is_object()) {
        return failure(std::string(messages::kMissingMediaRoot));
    }
    const auto root = manifest.find("mediaRoot");
    if (root == manifest.end() || !root->is_string() || root->get_ref<const std::string&>().empty() ||
        onlyWhiteSpace(root->get_ref<const std::string&>())) {
        return failure(std::string(messages::kMissingMediaRoot));
    }
    std::string mediaRoot = root->get<std::string>();
    Status rootField = resource::field(mediaRoot);
    if (!rootField.ok()) {
        return rootField.error();
    }
    const auto schema = manifest.find("schema");
    if (schema != manifest.end() && (!schema->is_string() || schema->get_ref<const std::string&>() != kIndexSchema)) {
        return failure(std::string(messages::kInvalidSchema));
    }
    bool hasTrackCount = false;
    std::uint64_t trackCount = 0;
    const auto tracksMember = manifest.find("tracks");
    if (tracksMember != manifest.end()) {
        if (!tracksMember->is_number_unsigned() || tracksMember->get<std::uint64_t>() > kMaxTracks) {
            return failure(std::string(messages::kInvalidTrackCount));
        }
        hasTrackCount = true;
        trackCount = tracksMember->get<std::uint64_t>();
    }

    diagnostic_stage(kStageKeyMap);
    Result<std::vector<std::uint8_t>> keyBytes =
        resource::read_bytes_reserved(joinedDir(dir.value(), kKeysFile), kKeyMapBytes, reservation);
    if (!keyBytes.ok()) {
        return keyBytes.error();
    }
    Result<KeyMap> keyMap = KeyMap::open(std::move(keyBytes.value()));
    if (!keyMap.ok()) {
        return keyMap.error();
    }
    if (keyMap.value().keyCount() > kMaxKeys) {
        return resource::bound_error();
    }

    diagnostic_stage(kStagePostings);
    auto postings = load_postings(dir.value(), keyMap.value(), reservation);
    if (!postings.ok()) {
        return postings.error();
    }

    diagnostic_stage(kStageTracks);
    auto tracks = load_tracks(dir.value(), mediaRoot, reservation);
    if (!tracks.ok()) {
        return tracks.error();
    }

    diagnostic_stage(kStageCrossChecks);
    const std::uint64_t loaded = tracks.value().size();
    if (hasTrackCount && trackCount != loaded) {
        return failure(std::string(messages::kTrackCountDisagrees));
    }
    const auto keysMember = manifest.find("keys");
    if (keysMember != manifest.end() &&
        (!keysMember->is_number_unsigned() || keysMember->get<std::uint64_t>() != keyMap.value().keyCount())) {
        return failure(std::string(messages::kKeyCountDisagrees));
    }
    for (const auto& list : postings.value()) {
        for (const std::uint32_t ordinal : list) {
            if (ordinal >= loaded) {
                return failure(std::string(messages::kUnknownTrack));
            }
        }
    }

    diagnostic_stage(kStageGenerationPath);
    const std::size_t nul = dir.value().find('\0');
    if (nul != std::string::npos) {
        return failure(std::string(messages::kNulInPath) + std::to_string(nul));
    }
    std::string generation = lossyUtf8(dir.value());

    diagnostic_finish(kOperationOpen, loaded, 0);
    return Index{std::move(mediaRoot), std::move(keyMap.value()), std::move(postings.value()),
                 std::move(tracks.value()), std::move(generation), std::move(reservation)};
}

}  // namespace fenk_indexer
