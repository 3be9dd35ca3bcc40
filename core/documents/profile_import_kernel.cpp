#include "core/documents/profile_import_kernel.h"

#include "core/text/text_kernel.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FenkProfileMessage {
    std::u16string text;
};

namespace fenk_core_plax::profile_import {
namespace {

using Message = std::optional<std::u16string>;

// The importer never flattens more than this many values from one document.
constexpr uint64_t kMaxNodes = 1000000;
constexpr uint64_t kMaxVenues = 100;
constexpr int64_t kMaxFolderItems = 64;
constexpr int64_t kMaxPathUnits = 4096;
constexpr int64_t kMaxPlaylists = 100;
constexpr uint64_t kMaxPlaylistNameUnits = 80;

// The check failed on its own indices: the node array lied about its shape.
struct Fault {};

struct View {
    const uint16_t* data = nullptr;
    uint64_t length = 0;

    uint16_t operator[](uint64_t i) const { return data[i]; }
};

View view(const FenkProfileTextView& text)
{
    return View{text.data, text.length};
}

bool equals(View text, std::string_view ascii)
{
    if (text.length != ascii.size()) {
        return false;
    }
    for (uint64_t i = 0; i < text.length; ++i) {
        if (text[i] != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

bool equals(View a, View b)
{
    return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length * 2) == 0);
}

void append(std::u16string& out, std::string_view ascii)
{
    for (char c : ascii) {
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
}

void append(std::u16string& out, View text)
{
    for (uint64_t i = 0; i < text.length; ++i) {
        out += static_cast<char16_t>(text[i]);
    }
}

void appendNumber(std::u16string& out, uint64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    append(out, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

void appendShortest(std::u16string& out, double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    append(out, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

bool blank(View text)
{
    for (uint64_t i = 0; i < text.length; ++i) {
        if (!fenk_core_plax::text::is_white_space(text[i])) {
            return false;
        }
    }
    return true;
}

View withoutFinalLineFeed(View text)
{
    if (text.length > 0 && text[text.length - 1] == u'\n') {
        --text.length;
    }
    return text;
}

bool isAsciiLetter(uint16_t unit)
{
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

bool isAsciiDigit(uint16_t unit)
{
    return unit >= '0' && unit <= '9';
}

bool isHexDigit(uint16_t unit)
{
    return isAsciiDigit(unit) || (unit >= 'A' && unit <= 'F') || (unit >= 'a' && unit <= 'f');
}

// A letter, then letters and digits; one trailing line feed allowed.
bool nameRule(View key)
{
    key = withoutFinalLineFeed(key);
    if (key.length == 0 || !isAsciiLetter(key[0])) {
        return false;
    }
    for (uint64_t i = 1; i < key.length; ++i) {
        if (!isAsciiLetter(key[i]) && !isAsciiDigit(key[i])) {
            return false;
        }
    }
    return true;
}

class Tree {
public:
    Tree(const FenkProfileSchemaNode* nodes, uint64_t count) : m_nodes(nodes), m_count(count) {}

    const FenkProfileSchemaNode& node(uint64_t n) const
    {
        if (n >= m_count) {
            throw Fault{};
        }
        return m_nodes[n];
    }

    std::vector<uint64_t> children(uint64_t n) const
    {
        std::vector<uint64_t> out;
        const uint64_t end = node(n).subtreeEnd;
        for (uint64_t i = n + 1; i < end; i = node(i).subtreeEnd) {
            out.push_back(i);
        }
        return out;
    }

    uint64_t childCount(uint64_t n) const
    {
        uint64_t count = 0;
        const uint64_t end = node(n).subtreeEnd;
        for (uint64_t i = n + 1; i < end; i = node(i).subtreeEnd) {
            ++count;
        }
        return count;
    }

    std::optional<uint64_t> field(std::string_view key) const
    {
        const uint64_t end = node(0).subtreeEnd;
        for (uint64_t i = 1; i < end; i = node(i).subtreeEnd) {
            if (equals(view(node(i).key), key)) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::u16string path(uint64_t n) const
    {
        std::u16string out;
        uint64_t current = 0;
        while (current != n) {
            uint64_t next = 0;
            const uint64_t end = node(current).subtreeEnd;
            for (uint64_t i = current + 1; i < end; i = node(i).subtreeEnd) {
                if (i <= n && n < node(i).subtreeEnd) {
                    next = i;
                    break;
                }
            }
            if (next == 0) {
                throw Fault{};
            }
            if (!out.empty()) {
                out += u'.';
            }
            append(out, view(node(next).key));
            current = next;
        }
        return out;
    }

    std::u16string message(uint64_t n, std::string_view piece) const
    {
        std::u16string out = path(n);
        append(out, piece);
        return out;
    }

    std::u16string elementAddress(uint64_t list, uint64_t index) const
    {
        std::u16string out = path(list);
        out += u'[';
        appendNumber(out, index);
        out += u']';
        return out;
    }

    Message typeError(uint64_t n, int32_t kind) const
    {
        if (node(n).kind == kind) {
            return std::nullopt;
        }
        const char* what = kind == FENK_PROFILE_STRING   ? " must be text"
                           : kind == FENK_PROFILE_OBJECT ? " must be an object"
                                                         : " must be a list";
        return message(n, what);
    }

    std::u16string unsupported(uint64_t n, const std::u16string* words) const
    {
        std::u16string out = message(n, " has an unsupported value '");
        append(out, view(node(n).text));
        out += u'\'';
        if (words != nullptr) {
            append(out, " (expected one of: ");
            out += *words;
            out += u')';
        }
        return out;
    }

    std::u16string got(uint64_t n, std::string_view piece) const
    {
        std::u16string out = message(n, piece);
        append(out, view(node(n).detailText));
        out += u')';
        return out;
    }

    Message count(uint64_t n, int64_t limit, std::string_view piece) const
    {
        if (static_cast<int64_t>(childCount(n)) > limit) {
            return message(n, piece);
        }
        return std::nullopt;
    }

    bool color(uint64_t n) const
    {
        const FenkProfileSchemaNode& value = node(n);
        if (value.kind != FENK_PROFILE_STRING) {
            return false;
        }
        const View text = withoutFinalLineFeed(view(value.text));
        if (text.length != 7 || text[0] != u'#') {
            return false;
        }
        for (uint64_t i = 1; i < 7; ++i) {
            if (!isHexDigit(text[i])) {
                return false;
            }
        }
        return true;
    }

    Message numberList(uint64_t n, int64_t limit) const
    {
        if (Message error = typeError(n, FENK_PROFILE_ARRAY)) {
            return error;
        }
        if (Message error = count(n, limit, " has too many items")) {
            return error;
        }
        uint64_t index = 0;
        for (uint64_t element : children(n)) {
            const FenkProfileSchemaNode& value = node(element);
            if (value.kind != FENK_PROFILE_NUMBER) {
                std::u16string out = elementAddress(n, index);
                append(out, " must be a number");
                return out;
            }
            if (!std::isfinite(value.value) || (value.flags & FENK_PROFILE_NORMALIZED) == 0 ||
                !(std::fabs(value.value - value.normalizedValue) <= 0.0001)) {
                std::u16string out = elementAddress(n, index);
                append(out, " is outside the supported range (got ");
                append(out, view(value.detailText));
                out += u')';
                return out;
            }
            ++index;
        }
        return std::nullopt;
    }

private:
    const FenkProfileSchemaNode* m_nodes;
    uint64_t m_count;
};

std::u16string colorError(bool list, const std::u16string& text)
{
    std::u16string out;
    append(out, list ? "Profile file has an invalid color list: " : "Profile file has an invalid color: ");
    out += text;
    return out;
}

constexpr std::string_view kKnownKeys[] = {
    // colours
    "accentColor", "playbackGoColor", "playbackNoGoColor", "playbackHotColor",
    "audienceBackgroundColor", "audienceMarqueeBackgroundColor", "audienceMarqueeTextColor",
    "lyricDisplayColor", "operatorLyricsLightBackgroundColor", "operatorLyricsLightTextColor",
    "operatorLyricsDarkBackgroundColor", "audienceProgressBarColor",
    // words from a fixed list
    "appearanceMode", "animationMode", "operatorWindowOpenMode", "startStopProtection",
    "singerRotationInsertMode", "fillerDeckMode", "fillerTrackBehavior", "commandLabelMode",
    "toolbarCommandLabelMode", "singerCommandLabelMode", "playbackCommandLabelMode",
    "fillerCommandLabelMode", "libraryCommandLabelMode",
    // installed names
    "skinPreset", "themeBasePreset", "chromePreset", "chromeTrim", "chromeTexture",
    // normalised words and the playlist name
    "audienceMarqueeDirection", "audienceProgressBarPosition", "fillerMode", "fillerPlaylistName",
    "fillerCrossfaderCurve",
    // booleans
    "fullMediaRefreshAtStartup", "skipStartupMediaIndex", "showAreaLabels",
    "functionKeyHotbarVisibleAtStartup", "showRemainingTime", "quitProtectionEnabled",
    "showProfileChooserAtStartup", "moveSingerToBottomWhenLive", "queueRemovesLoadedSongs",
    "safetyMode", "proMode", "autoOpenSongPickerAfterSingerAdd", "closeSongPickerAfterQueue",
    "titleCaseSingerNames", "crossfadeEnabled", "equalizerProfilesPersist",
    "equalizerResetOnProfileChange", "equalizerBandsLocked", "equalizerAppliesToFiller",
    "fillerDeckAEqualizerVisible", "fillerDeckBEqualizerVisible", "statisticsPersistenceEnabled",
    "statisticsSaveSingers", "statisticsSaveSongs", "statisticsSaveArtists", "diagnosticsEnabled",
    "diagnosticCrashDumpsEnabled", "diagnosticCapabilitiesAtStartup", "debuggingMode",
    "remoteQueueServerEnabled", "audienceMarqueeEnabled", "audienceMarqueeAtTop", "fillerShuffle",
    "fillerAutoTransitionEnabled", "fillerDeckAAutoFadeEnabled", "fillerDeckBAutoFadeEnabled",
    "showFillerDeckEqualizer",
    // numbers
    "chromeThickness", "chromeShading", "applicationFontSize", "interfacePanelControlFontSize",
    "interfaceCompactControlFontSize", "interfaceControlHeight", "interfaceControlWidthScale",
    "dialogScreenIndex", "jogSeconds", "karaokeSkipSeconds", "appVolume", "musicVolume",
    "masterVolumeAtStartup", "fillerVolume", "fillerDeckAGain", "fillerDeckBGain",
    "introFadeSeconds", "outroFadeSeconds", "statisticsSnapshotLimit", "commonSearchCacheWordLimit",
    "remoteQueueServerPort", "audienceMarqueeSingerCount", "audienceMarqueeSpeed",
    "audienceTextShadowStrength", "lyricDisplayScale", "audienceProgressBarThickness",
    "fillerCrossfader", "fillerFadeInSeconds", "fillerFadeOutSeconds", "fillerAutoTransitionSeconds",
    // structured values
    "customSkinColors", "audienceTextColors", "audienceTextBackgroundColors",
    "audienceTextBorderColors", "themeEffects", "themeComponentMetrics", "hotkeys",
    "fillerPlaylists", "mediaFolders", "activeMediaFolders", "audienceTextFields", "fillerTracks",
    "equalizerGains", "fillerDeckAEqualizerGains", "fillerDeckBEqualizerGains",
    "audienceTextFieldFontSizes", "audienceTextFieldXPositions", "audienceTextFieldYPositions",
};
static_assert(std::size(kKnownKeys) == 120);

const std::string_view* const kColorKeys = kKnownKeys;
constexpr size_t kColorKeyCount = 12;
const std::string_view* const kBoolKeys = kKnownKeys + 35;
constexpr size_t kBoolKeyCount = 37;

constexpr std::string_view kColorLists[] = {"audienceTextColors", "audienceTextBackgroundColors",
                                            "audienceTextBorderColors"};

struct ChoiceRule {
    std::string_view key;
    std::string_view words;
};
constexpr ChoiceRule kChoiceRules[] = {
    {"appearanceMode", "dark, light, system"},
    {"animationMode", "long, off, quick, standard, subtle"},
    {"operatorWindowOpenMode", "fullscreen, maximized"},
    {"startStopProtection", "confirmation, doubleClick, none"},
    {"singerRotationInsertMode", "alwaysLast, fair, half"},
    {"fillerDeckMode", "dual, single"},
    {"fillerTrackBehavior", "delete, retain"},
    {"commandLabelMode", "both, icon, text"},
    {"toolbarCommandLabelMode", "both, icon, text"},
    {"singerCommandLabelMode", "both, icon, text"},
    {"playbackCommandLabelMode", "both, icon, text"},
    {"fillerCommandLabelMode", "both, icon, text"},
    {"libraryCommandLabelMode", "both, icon, text"},
};

enum class Range { None, Fixed, WordLimit };

struct NumberRule {
    std::string_view key;
    bool integer;
    Range range;
    double minimum;
    double maximum;
};
constexpr NumberRule kNumberRules[] = {
    {"chromeThickness", false, Range::Fixed, 1, 5},
    {"chromeShading", false, Range::Fixed, 0, 1},
    {"applicationFontSize", true, Range::None, 0, 0},
    {"interfacePanelControlFontSize", true, Range::None, 0, 0},
    {"interfaceCompactControlFontSize", true, Range::None, 0, 0},
    {"interfaceControlHeight", true, Range::None, 0, 0},
    {"interfaceControlWidthScale", false, Range::None, 0, 0},
    {"dialogScreenIndex", true, Range::Fixed, -1, 64},
    {"jogSeconds", true, Range::None, 0, 0},
    {"karaokeSkipSeconds", true, Range::Fixed, 0, 10},
    {"appVolume", false, Range::Fixed, 0, 1},
    {"musicVolume", false, Range::Fixed, 0, 1},
    {"masterVolumeAtStartup", false, Range::Fixed, 0, 1},
    {"fillerVolume", false, Range::Fixed, 0, 1},
    {"fillerDeckAGain", false, Range::Fixed, 0, 1},
    {"fillerDeckBGain", false, Range::Fixed, 0, 1},
    {"introFadeSeconds", true, Range::None, 0, 0},
    {"outroFadeSeconds", true, Range::None, 0, 0},
    {"statisticsSnapshotLimit", true, Range::None, 0, 0},
    {"commonSearchCacheWordLimit", true, Range::WordLimit, 0, 0},
    {"remoteQueueServerPort", true, Range::None, 0, 0},
    {"audienceMarqueeSingerCount", true, Range::None, 0, 0},
    {"audienceMarqueeSpeed", true, Range::None, 0, 0},
    {"audienceTextShadowStrength", false, Range::None, 0, 0},
    {"lyricDisplayScale", false, Range::None, 0, 0},
    {"audienceProgressBarThickness", true, Range::None, 0, 0},
    {"fillerCrossfader", false, Range::None, 0, 0},
    {"fillerFadeInSeconds", false, Range::None, 0, 0},
    {"fillerFadeOutSeconds", false, Range::None, 0, 0},
    {"fillerAutoTransitionSeconds", false, Range::None, 0, 0},
};
static_assert(std::size(kNumberRules) == 30);

struct ReservedShortcut {
    std::string_view action;
    std::string_view sequence;
};
// Shortcuts the operator window keeps for itself.
constexpr ReservedShortcut kReservedShortcuts[] = {
    {"showQueueTab", "Ctrl+Q"},   {"showQueueTab", "Meta+Q"},   {"showFillerDialog", "F7"},
    {"showHistoryTab", "Ctrl+H"}, {"showHistoryTab", "Meta+H"}, {"showLibraryDialog", "F9"},
};

class Checker {
public:
    Checker(const Tree& tree, const FenkProfileSchemaContext& context)
        : m_tree(tree), m_context(context)
    {
    }

    Message stage(int32_t which) const
    {
        switch (which) {
        case FENK_PROFILE_STAGE_KNOWN: return known();
        case FENK_PROFILE_STAGE_BOOL: return booleans();
        case FENK_PROFILE_STAGE_COLOR: return colors();
        case FENK_PROFILE_STAGE_STRING_CHOICE: return stringChoices();
        case FENK_PROFILE_STAGE_NUMBER_OBJECT: return numberObjects();
        case FENK_PROFILE_STAGE_REGISTRY: return registry();
        case FENK_PROFILE_STAGE_NUMERIC: return numeric();
        case FENK_PROFILE_STAGE_TEXT_VALUE: return textValues();
        case FENK_PROFILE_STAGE_HOTKEY: return hotkeys();
        case FENK_PROFILE_STAGE_STRING_LIST: return stringLists();
        case FENK_PROFILE_STAGE_NUMBER_LIST: return numberLists();
        case FENK_PROFILE_STAGE_FILLER_PLAYLISTS: return fillerPlaylists();
        case FENK_PROFILE_STAGE_ALL:
            for (int32_t s = FENK_PROFILE_STAGE_KNOWN; s < FENK_PROFILE_STAGE_ALL; ++s) {
                if (Message error = stage(s)) {
                    return error;
                }
            }
            return std::nullopt;
        default: {
            std::u16string out;
            append(out, "unsupported schema stage");
            return out;
        }
        }
    }

private:
    const FenkProfileSchemaNode& node(uint64_t n) const { return m_tree.node(n); }

    Message known() const
    {
        for (uint64_t member : m_tree.children(0)) {
            const View key = view(node(member).key);
            bool found = false;
            for (std::string_view known : kKnownKeys) {
                if (equals(key, known)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                std::u16string out;
                append(out, "unknown preference '");
                append(out, key);
                out += u'\'';
                return out;
            }
        }
        return std::nullopt;
    }

    Message booleans() const
    {
        for (uint64_t member : m_tree.children(0)) {
            const View key = view(node(member).key);
            for (size_t i = 0; i < kBoolKeyCount; ++i) {
                if (equals(key, kBoolKeys[i]) && node(member).kind != FENK_PROFILE_BOOLEAN) {
                    return m_tree.message(member, " must be true or false");
                }
            }
        }
        return std::nullopt;
    }

    Message colors() const
    {
        for (size_t i = 0; i < kColorKeyCount; ++i) {
            if (auto n = m_tree.field(kColorKeys[i]); n && !m_tree.color(*n)) {
                return colorError(false, m_tree.path(*n));
            }
        }
        if (auto n = m_tree.field("customSkinColors"); n && node(*n).kind == FENK_PROFILE_OBJECT) {
            for (uint64_t member : m_tree.children(*n)) {
                if (!m_tree.color(member)) {
                    return colorError(false, m_tree.path(member));
                }
            }
        }
        for (std::string_view key : kColorLists) {
            const auto n = m_tree.field(key);
            if (!n) {
                continue;
            }
            if (node(*n).kind != FENK_PROFILE_ARRAY) {
                return colorError(true, m_tree.path(*n));
            }
            uint64_t index = 0;
            for (uint64_t element : m_tree.children(*n)) {
                if (!m_tree.color(element)) {
                    return colorError(false, m_tree.elementAddress(*n, index));
                }
                ++index;
            }
        }
        return std::nullopt;
    }

    Message stringChoices() const
    {
        for (const ChoiceRule& rule : kChoiceRules) {
            const auto n = m_tree.field(rule.key);
            if (!n) {
                continue;
            }
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_STRING)) {
                return error;
            }
            const View text = view(node(*n).text);
            bool allowed = false;
            std::string_view words = rule.words;
            while (!allowed) {
                const size_t comma = words.find(", ");
                allowed = equals(text, words.substr(0, comma));
                if (comma == std::string_view::npos) {
                    break;
                }
                words.remove_prefix(comma + 2);
            }
            if (!allowed) {
                std::u16string list;
                append(list, rule.words);
                return m_tree.unsupported(*n, &list);
            }
        }
        return std::nullopt;
    }

    Message numberObjects() const
    {
        const std::pair<std::string_view, double> kObjects[] = {{"themeEffects", 10},
                                                                {"themeComponentMetrics", 256}};
        for (const auto& [key, greatest] : kObjects) {
            const auto n = m_tree.field(key);
            if (!n) {
                continue;
            }
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_OBJECT)) {
                return error;
            }
            for (uint64_t group : m_tree.children(*n)) {
                if (!nameRule(view(node(group).key)) || node(group).kind != FENK_PROFILE_OBJECT) {
                    return m_tree.message(*n, " has an invalid group");
                }
                for (uint64_t member : m_tree.children(group)) {
                    const FenkProfileSchemaNode& value = node(member);
                    if (!nameRule(view(value.key)) || value.kind != FENK_PROFILE_NUMBER ||
                        !std::isfinite(value.value) || value.value < 0 || value.value > greatest) {
                        return m_tree.message(member, " is invalid");
                    }
                }
            }
        }
        return std::nullopt;
    }

    Message registry() const
    {
        constexpr std::string_view kPresets[] = {"skinPreset", "themeBasePreset", "chromePreset",
                                                 "chromeTrim", "chromeTexture"};
        for (std::string_view key : kPresets) {
            const auto n = m_tree.field(key);
            if (!n) {
                continue;
            }
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_STRING)) {
                return error;
            }
            if ((node(*n).flags & FENK_PROFILE_LISTED) == 0) {
                // The chrome parts name what is installed; skins and themes do not.
                if (key.substr(0, 6) == "chrome") {
                    std::u16string installed;
                    append(installed, view(node(*n).detailText));
                    return m_tree.unsupported(*n, &installed);
                }
                return m_tree.unsupported(*n, nullptr);
            }
        }
        if (auto n = m_tree.field("customSkinColors")) {
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_OBJECT)) {
                return error;
            }
            for (uint64_t member : m_tree.children(*n)) {
                if ((node(member).flags & FENK_PROFILE_LISTED) == 0) {
                    return m_tree.message(member, " is unknown");
                }
            }
        }
        return std::nullopt;
    }

    Message numeric() const
    {
        for (const NumberRule& rule : kNumberRules) {
            const auto n = m_tree.field(rule.key);
            if (!n) {
                continue;
            }
            const FenkProfileSchemaNode& value = node(*n);
            const bool number = value.kind == FENK_PROFILE_NUMBER && std::isfinite(value.value);
            if (rule.integer) {
                if (!number || std::trunc(value.value) != value.value || value.value < -2147483648.0 ||
                    value.value > 2147483647.0) {
                    return m_tree.message(*n, " must be a whole number");
                }
            } else if (!number) {
                return m_tree.message(*n, " must be a number");
            }
            if (rule.range == Range::None) {
                const double tolerance = rule.integer ? 0.5 : 0.0001;
                if ((value.flags & FENK_PROFILE_NORMALIZED) == 0 ||
                    !(std::fabs(value.value - value.normalizedValue) < tolerance)) {
                    return m_tree.got(*n, " is outside the supported range (got ");
                }
                continue;
            }
            const double minimum = rule.range == Range::WordLimit ? m_context.wordLimitMinimum : rule.minimum;
            const double maximum = rule.range == Range::WordLimit ? m_context.wordLimitMaximum : rule.maximum;
            if (value.value < minimum || value.value > maximum) {
                if (rule.integer) {
                    return m_tree.got(*n, " is outside the supported range (got ");
                }
                std::u16string out = m_tree.path(*n);
                append(out, " is outside ");
                appendShortest(out, minimum);
                out += u'-';
                appendShortest(out, maximum);
                append(out, " (got ");
                append(out, view(value.detailText));
                out += u')';
                return out;
            }
        }
        return std::nullopt;
    }

    Message textValues() const
    {
        constexpr std::string_view kKeys[] = {"audienceMarqueeDirection", "audienceProgressBarPosition",
                                              "fillerMode", "fillerPlaylistName",
                                              "fillerCrossfaderCurve"};
        for (std::string_view key : kKeys) {
            const auto n = m_tree.field(key);
            if (!n) {
                continue;
            }
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_STRING)) {
                return error;
            }
            const FenkProfileSchemaNode& value = node(*n);
            if (key == "fillerPlaylistName") {
                const View text = view(value.text);
                if (blank(text) ||
                    static_cast<int64_t>(text.length) > int64_t{m_context.playlistNameLength}) {
                    return m_tree.message(*n, " is invalid");
                }
                continue;
            }
            if ((value.flags & FENK_PROFILE_NORMALIZED) == 0 ||
                !equals(view(value.text), view(value.normalizedText))) {
                return m_tree.unsupported(*n, nullptr);
            }
        }
        return std::nullopt;
    }

    Message hotkeys() const
    {
        const auto n = m_tree.field("hotkeys");
        if (!n) {
            return std::nullopt;
        }
        if (Message error = m_tree.typeError(*n, FENK_PROFILE_OBJECT)) {
            return error;
        }
        for (uint64_t member : m_tree.children(*n)) {
            const FenkProfileSchemaNode& value = node(member);
            if ((value.flags & FENK_PROFILE_KNOWN_ACTION) == 0) {
                return m_tree.message(member, " is unknown");
            }
            if (Message error = m_tree.typeError(member, FENK_PROFILE_STRING)) {
                return error;
            }
            if ((value.flags & FENK_PROFILE_SEQUENCE_VALID) == 0) {
                return m_tree.message(member, " is invalid");
            }
            for (const ReservedShortcut& reserved : kReservedShortcuts) {
                if (equals(view(value.key), reserved.action) &&
                    equals(view(value.normalizedText), reserved.sequence)) {
                    return m_tree.message(member, " uses a reserved shortcut");
                }
            }
        }
        return std::nullopt;
    }

    Message stringLists() const
    {
        struct ListRule {
            std::string_view key;
            int64_t items;
            int64_t units;
            bool blankAllowed;
        };
        const ListRule kLists[] = {
            {"mediaFolders", kMaxFolderItems, kMaxPathUnits, false},
            {"activeMediaFolders", kMaxFolderItems, kMaxPathUnits, false},
            {"audienceTextFields", m_context.textFieldLimit, m_context.textFieldLength, true},
            {"fillerTracks", m_context.playlistTrackLimit, kMaxPathUnits, false},
        };
        for (const ListRule& rule : kLists) {
            const auto n = m_tree.field(rule.key);
            if (!n) {
                continue;
            }
            if (Message error = m_tree.typeError(*n, FENK_PROFILE_ARRAY)) {
                return error;
            }
            if (Message error = m_tree.count(*n, rule.items, " has too many items")) {
                return error;
            }
            uint64_t index = 0;
            for (uint64_t element : m_tree.children(*n)) {
                const FenkProfileSchemaNode& value = node(element);
                const char* fault = nullptr;
                if (value.kind != FENK_PROFILE_STRING) {
                    fault = " must be text";
                } else if (!rule.blankAllowed && blank(view(value.text))) {
                    fault = " cannot be empty";
                } else if (static_cast<int64_t>(value.text.length) > rule.units) {
                    fault = " is too long";
                }
                if (fault != nullptr) {
                    std::u16string out = m_tree.elementAddress(*n, index);
                    append(out, fault);
                    return out;
                }
                ++index;
            }
        }
        return std::nullopt;
    }

    Message numberLists() const
    {
        constexpr std::string_view kFieldLists[] = {"audienceTextFieldFontSizes",
                                                    "audienceTextFieldXPositions",
                                                    "audienceTextFieldYPositions"};
        for (std::string_view key : kFieldLists) {
            if (auto n = m_tree.field(key)) {
                if (Message error = m_tree.numberList(*n, m_context.textFieldLimit)) {
                    return error;
                }
            }
        }
        for (std::string_view key : kColorLists) {
            if (auto n = m_tree.field(key); n && node(*n).kind == FENK_PROFILE_ARRAY) {
                if (Message error = m_tree.count(*n, m_context.textFieldLimit, " has too many items")) {
                    return error;
                }
            }
        }
        constexpr std::string_view kEqualizerLists[] = {"equalizerGains", "fillerDeckAEqualizerGains",
                                                        "fillerDeckBEqualizerGains"};
        for (std::string_view key : kEqualizerLists) {
            if (auto n = m_tree.field(key)) {
                if (Message error = m_tree.numberList(*n, m_context.equalizerBandLimit)) {
                    return error;
                }
            }
        }
        return std::nullopt;
    }

    Message fillerPlaylists() const
    {
        const auto n = m_tree.field("fillerPlaylists");
        if (!n) {
            return std::nullopt;
        }
        if (Message error = m_tree.typeError(*n, FENK_PROFILE_OBJECT)) {
            return error;
        }
        if (Message error = m_tree.count(*n, kMaxPlaylists, " has too many playlists")) {
            return error;
        }
        for (uint64_t playlist : m_tree.children(*n)) {
            const View name = view(node(playlist).key);
            if (blank(name) || name.length > kMaxPlaylistNameUnits) {
                return m_tree.message(*n, " has an invalid playlist name");
            }
            if (Message error = m_tree.typeError(playlist, FENK_PROFILE_ARRAY)) {
                return error;
            }
            if (Message error = m_tree.count(playlist, m_context.playlistTrackLimit, " has too many tracks")) {
                return error;
            }
            uint64_t index = 0;
            for (uint64_t track : m_tree.children(playlist)) {
                const FenkProfileSchemaNode& value = node(track);
                if (value.kind != FENK_PROFILE_STRING || blank(view(value.text)) ||
                    value.text.length > static_cast<uint64_t>(kMaxPathUnits)) {
                    std::u16string out = m_tree.elementAddress(playlist, index);
                    append(out, " is invalid");
                    return out;
                }
                ++index;
            }
        }
        return std::nullopt;
    }

    const Tree& m_tree;
    const FenkProfileSchemaContext& m_context;
};

template <typename T>
bool aligned(const T* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignof(T) == 0;
}

bool rangesOverlap(const void* a, uint64_t aBytes, const void* b, uint64_t bBytes)
{
    if (a == nullptr || b == nullptr || aBytes == 0 || bBytes == 0) {
        return false;
    }
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y + bBytes && y < x + aBytes;
}

bool textAdmissible(const FenkProfileTextView& text)
{
    if (!aligned(text.data) || (text.data == nullptr && text.length != 0) ||
        text.length >= (uint64_t{1} << 62)) {
        return false;
    }
    return reinterpret_cast<uintptr_t>(text.data) <=
           std::numeric_limits<uintptr_t>::max() - text.length * sizeof(uint16_t);
}

bool arrayAdmissible(const FenkProfileSchemaNode* nodes, uint64_t count,
                     const FenkProfileSchemaContext* context, const uint16_t* name,
                     uint64_t nameLength, const FenkProfileMessageOut* out)
{
    if (nodes == nullptr || !aligned(nodes) || count < 1 || count > kMaxNodes ||
        reinterpret_cast<uintptr_t>(nodes) >
            std::numeric_limits<uintptr_t>::max() - count * sizeof *nodes) {
        return false;
    }
    if (context == nullptr || !aligned(context) || out == nullptr || !aligned(out)) {
        return false;
    }
    const FenkProfileTextView nameView{name, nameLength};
    if (!textAdmissible(nameView)) {
        return false;
    }
    if (rangesOverlap(out, sizeof *out, nodes, count * sizeof *nodes) ||
        rangesOverlap(out, sizeof *out, context, sizeof *context) ||
        rangesOverlap(out, sizeof *out, name, nameLength * sizeof(uint16_t))) {
        return false;
    }
    if (nodes[0].kind != FENK_PROFILE_OBJECT || nodes[0].subtreeEnd != count) {
        return false;
    }
    for (uint64_t n = 0; n < count; ++n) {
        const FenkProfileSchemaNode& node = nodes[n];
        if (!(n < node.subtreeEnd && node.subtreeEnd <= count) || !textAdmissible(node.key) ||
            !textAdmissible(node.text) || !textAdmissible(node.normalizedText) ||
            !textAdmissible(node.detailText)) {
            return false;
        }
    }
    return true;
}

// Every node's end lies within its parent's, so child walks stay in range.
bool endsNest(const FenkProfileSchemaNode* nodes, uint64_t count)
{
    std::vector<uint64_t> ends{count};
    for (uint64_t i = 1; i < count; ++i) {
        while (!ends.empty() && ends.back() == i) {
            ends.pop_back();
        }
        if (ends.empty() || nodes[i].subtreeEnd > ends.back()) {
            return false;
        }
        if (nodes[i].subtreeEnd > i + 1) {
            ends.push_back(nodes[i].subtreeEnd);
        }
    }
    return true;
}

std::u16string withName(std::u16string sentence, View name)
{
    constexpr std::string_view kListPrefix = "Profile file has an invalid color list: ";
    constexpr std::string_view kColorPrefix = "Profile file has an invalid color: ";
    constexpr std::string_view kColorStem = "Profile file has an invalid color";
    const auto startsWith = [&](std::string_view prefix) {
        if (sentence.size() < prefix.size()) {
            return false;
        }
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (sentence[i] != static_cast<char16_t>(prefix[i])) {
                return false;
            }
        }
        return true;
    };
    std::u16string out;
    if (startsWith(kColorStem)) {
        const std::string_view prefix = startsWith(kListPrefix) ? kListPrefix : kColorPrefix;
        append(out, prefix);
        append(out, name);
        out += u'.';
        out.append(sentence, startsWith(prefix) ? prefix.size() : kColorStem.size(), std::u16string::npos);
        return out;
    }
    append(out, name);
    append(out, ": ");
    out += sentence;
    return out;
}

} // namespace
} // namespace fenk_core_plax::profile_import

extern "C" {

FenkProfileMessage* fenk_core_profile_settings(const FenkProfileSchemaNode* nodes, uint64_t count,
                                               const FenkProfileSchemaContext* context,
                                               const uint16_t* name, uint64_t nameLength,
                                               FenkProfileMessageOut* out)
{
    using namespace fenk_core_plax::profile_import;
    try {
        if (!arrayAdmissible(nodes, count, context, name, nameLength, out) || !endsNest(nodes, count)) {
            return nullptr;
        }
        const Tree tree(nodes, count);
        const Checker checker(tree, *context);
        Message sentence = checker.stage(context->stage);
        std::u16string text;
        if (sentence) {
            text = withName(std::move(*sentence), View{name, nameLength});
        }
        auto* message = new FenkProfileMessage{std::move(text)};
        out->data = reinterpret_cast<const uint16_t*>(message->text.data());
        out->length = message->text.size();
        return message;
    } catch (...) {
        // A node array whose shape broke an index, or memory ran out.
        return nullptr;
    }
}

void fenk_core_profile_message_free(FenkProfileMessage* message)
{
    delete message;
}

uint32_t fenk_core_profile_import_root(uint32_t facts)
{
    if ((facts & FENK_PROFILE_SCHEMA_MATCHES) == 0) {
        return 1;
    }
    if ((facts & FENK_PROFILE_SETTINGS_ONLY) != 0 && (facts & FENK_PROFILE_OWN_PROFILE_ACTIVE) == 0) {
        return 2;
    }
    if ((facts & FENK_PROFILE_HAS_PROFILE) != 0) {
        return (facts & FENK_PROFILE_HAS_SETTINGS) != 0 ? 0 : 4;
    }
    return 3;
}

uint64_t fenk_core_profile_venues(const uint8_t* facts, uint64_t count, uint64_t* indices,
                                  uint64_t capacity)
{
    using namespace fenk_core_plax::profile_import;
    constexpr uint64_t kRefused = std::numeric_limits<uint64_t>::max();
    if (count >= (uint64_t{1} << 63) || (facts == nullptr && count != 0) || indices == nullptr ||
        !aligned(indices) || capacity < kMaxVenues ||
        rangesOverlap(indices, kMaxVenues * sizeof *indices, facts, count)) {
        return kRefused;
    }
    constexpr uint8_t kImportable = FENK_PROFILE_VENUE_IS_OBJECT | FENK_PROFILE_VENUE_HAS_SETTINGS;
    uint64_t written = 0;
    for (uint64_t i = 0; i < count && written < kMaxVenues; ++i) {
        if ((facts[i] & kImportable) == kImportable) {
            indices[written++] = i;
        }
    }
    return written;
}

} // extern "C"
