#include "core/documents/profile_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fenk::core {
namespace {

std::u16string u(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A JSON value as the importer describes it, before flattening.
struct Value {
    std::int32_t kind = FENK_PROFILE_NULL;
    std::u16string text;
    std::u16string normalizedText;
    std::u16string detailText;
    double value = 0;
    double normalizedValue = 0;
    std::uint32_t flags = 0;
    std::vector<std::pair<std::string, Value>> children;

    Value&& with(std::uint32_t flag) && { flags |= flag; return std::move(*this); }
    Value&& normalized(double v) && { flags |= FENK_PROFILE_NORMALIZED; normalizedValue = v; return std::move(*this); }
    Value&& normalizedTo(std::string_view t) && { flags |= FENK_PROFILE_NORMALIZED; normalizedText = u(t); return std::move(*this); }
    Value&& detail(std::string_view d) && { detailText = u(d); return std::move(*this); }
};

Value str(std::string_view text)
{
    Value v;
    v.kind = FENK_PROFILE_STRING;
    v.text = u(text);
    return v;
}

Value ustr(std::u16string text)
{
    Value v;
    v.kind = FENK_PROFILE_STRING;
    v.text = std::move(text);
    return v;
}

Value num(double value, std::string_view detail = "")
{
    Value v;
    v.kind = FENK_PROFILE_NUMBER;
    v.value = value;
    v.detailText = u(detail);
    return v;
}

Value boolean()
{
    Value v;
    v.kind = FENK_PROFILE_BOOLEAN;
    return v;
}

Value obj(std::vector<std::pair<std::string, Value>> members)
{
    Value v;
    v.kind = FENK_PROFILE_OBJECT;
    v.children = std::move(members);
    return v;
}

Value arr(std::vector<Value> elements)
{
    Value v;
    v.kind = FENK_PROFILE_ARRAY;
    for (Value& e : elements) {
        v.children.emplace_back("", std::move(e));
    }
    return v;
}

// Flattened nodes with the strings they view.
struct Flat {
    std::deque<std::u16string> strings;
    std::vector<ProfileSchemaNode> nodes;

    FenkProfileTextView keep(std::u16string text)
    {
        strings.push_back(std::move(text));
        const std::u16string& s = strings.back();
        return {s.empty() ? nullptr : reinterpret_cast<const std::uint16_t*>(s.data()), s.size()};
    }

    void add(const std::string& key, const Value& v)
    {
        const std::size_t index = nodes.size();
        nodes.push_back(ProfileSchemaNode{keep(u(key)), keep(v.text), keep(v.normalizedText),
                                          keep(v.detailText), v.value, v.normalizedValue, 0,
                                          v.kind, v.flags});
        for (const auto& [childKey, child] : v.children) {
            add(childKey, child);
        }
        nodes[index].subtreeEnd = nodes.size();
    }
};

Flat flatten(const Value& settings)
{
    Flat flat;
    flat.add("", settings);
    return flat;
}

ProfileSchemaContext context(std::int32_t stage)
{
    // Limits as the application passes them; a test of one limit sets its own.
    return ProfileSchemaContext{5, 200, 3, 80, 10, 100, 50000, stage};
}

std::optional<std::string> check(const Value& settings, const ProfileSchemaContext& ctx,
                                 std::u16string_view name = u"settings")
{
    const Flat flat = flatten(settings);
    const auto got = profileSettingsError(flat.nodes, ctx, name);
    if (!got) {
        return std::nullopt;
    }
    return narrow(*got);
}

struct Case {
    const char* name;
    std::int32_t stage;
    Value settings;
    std::string want; // "" accepted
};

void run(const std::vector<Case>& cases, ProfileSchemaContext (*makeContext)(std::int32_t) = context)
{
    for (const Case& c : cases) {
        const auto got = check(c.settings, makeContext(c.stage));
        ASSERT_TRUE(got.has_value()) << c.name << ": refused as a projection";
        EXPECT_EQ(*got, c.want) << c.name;
    }
}

constexpr std::int32_t kKnown = FENK_PROFILE_STAGE_KNOWN, kBool = FENK_PROFILE_STAGE_BOOL,
                       kColor = FENK_PROFILE_STAGE_COLOR, kChoice = FENK_PROFILE_STAGE_STRING_CHOICE,
                       kNumberObject = FENK_PROFILE_STAGE_NUMBER_OBJECT,
                       kRegistry = FENK_PROFILE_STAGE_REGISTRY, kNumeric = FENK_PROFILE_STAGE_NUMERIC,
                       kText = FENK_PROFILE_STAGE_TEXT_VALUE, kHotkey = FENK_PROFILE_STAGE_HOTKEY,
                       kStringList = FENK_PROFILE_STAGE_STRING_LIST,
                       kNumberList = FENK_PROFILE_STAGE_NUMBER_LIST,
                       kPlaylists = FENK_PROFILE_STAGE_FILLER_PLAYLISTS, kAll = FENK_PROFILE_STAGE_ALL;

TEST(ProfileSettings, EmptyObjectPassesEveryStage)
{
    for (std::int32_t stage = kKnown; stage <= kAll; ++stage) {
        EXPECT_EQ(check(obj({}), context(stage)), std::optional<std::string>("")) << stage;
    }
    EXPECT_EQ(check(obj({}), context(13)), std::optional<std::string>("settings: unsupported schema stage"));
    EXPECT_EQ(check(obj({}), context(-1), u"venues.2.settings"),
              std::optional<std::string>("venues.2.settings: unsupported schema stage"));
}

TEST(ProfileSettings, KnownAndBoolRules)
{
    run({
        {"known keys pass", kKnown, obj({{"accentColor", str("#000000")}, {"hotkeys", obj({})}}), ""},
        {"unknown key without a path", kKnown, obj({{"safetyMode", boolean()}, {"colour", str("x")}}),
         "settings: unknown preference 'colour'"},
        {"keys are case-sensitive", kKnown, obj({{"SafetyMode", boolean()}}),
         "settings: unknown preference 'SafetyMode'"},
        {"boolean passes", kBool, obj({{"proMode", boolean()}}), ""},
        {"boolean as a string", kBool, obj({{"proMode", str("true")}}),
         "settings: proMode must be true or false"},
        {"last boolean key is checked", kBool, obj({{"showFillerDeckEqualizer", num(1)}}),
         "settings: showFillerDeckEqualizer must be true or false"},
        {"other keys ignored", kBool, obj({{"accentColor", num(1)}}), ""},
    });
}

TEST(ProfileSettings, ColorRules)
{
    run({
        {"mixed case with one line feed", kColor, obj({{"accentColor", str("#aBcDeF\n")}}), ""},
        {"trailing space", kColor, obj({{"accentColor", str("#abcdef ")}}),
         "Profile file has an invalid color: settings.accentColor"},
        {"two line feeds", kColor, obj({{"lyricDisplayColor", str("#abcdef\n\n")}}),
         "Profile file has an invalid color: settings.lyricDisplayColor"},
        {"three digits", kColor, obj({{"accentColor", str("#abc")}}),
         "Profile file has an invalid color: settings.accentColor"},
        {"not a string", kColor, obj({{"audienceProgressBarColor", num(5)}}),
         "Profile file has an invalid color: settings.audienceProgressBarColor"},
        {"colour keys in their listed order", kColor,
         obj({{"audienceProgressBarColor", str("x")}, {"accentColor", str("y")}}),
         "Profile file has an invalid color: settings.accentColor"},
        {"custom skin colour member", kColor,
         obj({{"customSkinColors", obj({{"accent", str("#123456")}, {"canvas", str("blue")}})}}),
         "Profile file has an invalid color: settings.customSkinColors.canvas"},
        {"custom skin colours not an object are left to the registry", kColor,
         obj({{"customSkinColors", str("x")}}), ""},
        {"colour list that is an object", kColor, obj({{"audienceTextColors", obj({})}}),
         "Profile file has an invalid color list: settings.audienceTextColors"},
        {"bad element of a colour list", kColor,
         obj({{"audienceTextBorderColors", arr({str("#000000"), str("#00000")})}}),
         "Profile file has an invalid color: settings.audienceTextBorderColors[1]"},
    });
}

TEST(ProfileSettings, StringChoiceRules)
{
    run({
        {"allowed word", kChoice, obj({{"animationMode", str("quick")}}), ""},
        {"not text", kChoice, obj({{"appearanceMode", num(1)}}), "settings: appearanceMode must be text"},
        {"case-sensitive", kChoice, obj({{"appearanceMode", str("Dark")}}),
         "settings: appearanceMode has an unsupported value 'Dark' (expected one of: dark, light, system)"},
        {"camel-case word", kChoice, obj({{"startStopProtection", str("doubleClick")}}), ""},
        {"label mode list", kChoice, obj({{"libraryCommandLabelMode", str("icons")}}),
         "settings: libraryCommandLabelMode has an unsupported value 'icons' (expected one of: both, icon, text)"},
        {"part of a word", kChoice, obj({{"fillerDeckMode", str("du")}}),
         "settings: fillerDeckMode has an unsupported value 'du' (expected one of: dual, single)"},
    });
}

TEST(ProfileSettings, NumberObjectRules)
{
    run({
        {"valid groups", kNumberObject,
         obj({{"themeEffects", obj({{"glow", obj({{"radius2", num(10)}, {"alpha", num(0)}})}})}}), ""},
        {"not an object", kNumberObject, obj({{"themeEffects", arr({})}}),
         "settings: themeEffects must be an object"},
        {"group that is not an object", kNumberObject, obj({{"themeEffects", obj({{"glow", num(1)}})}}),
         "settings: themeEffects has an invalid group"},
        {"group name with a dash", kNumberObject,
         obj({{"themeComponentMetrics", obj({{"tool-bar", obj({})}})}}),
         "settings: themeComponentMetrics has an invalid group"},
        {"member above the greatest value", kNumberObject,
         obj({{"themeEffects", obj({{"glow", obj({{"radius", num(10.5)}})}})}}),
         "settings: themeEffects.glow.radius is invalid"},
        {"metrics allow 256", kNumberObject,
         obj({{"themeComponentMetrics", obj({{"bar", obj({{"height", num(256)}})}})}}), ""},
        {"negative member", kNumberObject,
         obj({{"themeComponentMetrics", obj({{"bar", obj({{"height", num(-1)}})}})}}),
         "settings: themeComponentMetrics.bar.height is invalid"},
        {"member name starting with a digit", kNumberObject,
         obj({{"themeEffects", obj({{"glow", obj({{"2x", num(1)}})}})}}),
         "settings: themeEffects.glow.2x is invalid"},
        {"member that is text", kNumberObject,
         obj({{"themeEffects", obj({{"glow", obj({{"x", str("1")}})}})}}),
         "settings: themeEffects.glow.x is invalid"},
    });
}

TEST(ProfileSettings, RegistryRules)
{
    run({
        {"installed preset", kRegistry, obj({{"skinPreset", str("midnight").with(FENK_PROFILE_LISTED)}}), ""},
        {"skin preset not installed", kRegistry, obj({{"skinPreset", str("neon")}}),
         "settings: skinPreset has an unsupported value 'neon'"},
        {"theme base not text", kRegistry, obj({{"themeBasePreset", num(2)}}),
         "settings: themeBasePreset must be text"},
        {"chrome trim lists what is installed", kRegistry,
         obj({{"chromeTrim", str("gold").detail("bronze, silver")}}),
         "settings: chromeTrim has an unsupported value 'gold' (expected one of: bronze, silver)"},
        {"custom skin colours not an object", kRegistry, obj({{"customSkinColors", arr({})}}),
         "settings: customSkinColors must be an object"},
        {"unknown colour role", kRegistry,
         obj({{"customSkinColors", obj({{"accent", str("#000000").with(FENK_PROFILE_LISTED)}, {"glow", str("#000000")}})}}),
         "settings: customSkinColors.glow is unknown"},
    });
}

TEST(ProfileSettings, NumericRules)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    run({
        {"real in range", kNumeric, obj({{"chromeThickness", num(3.5, "3.5")}}), ""},
        {"real above its range", kNumeric, obj({{"chromeThickness", num(7, "7")}}),
         "settings: chromeThickness is outside 1-5 (got 7)"},
        {"real below its range", kNumeric, obj({{"musicVolume", num(-0.5, "-0.5")}}),
         "settings: musicVolume is outside 0-1 (got -0.5)"},
        {"real that is text", kNumeric, obj({{"appVolume", str("1")}}), "settings: appVolume must be a number"},
        {"real that is NaN", kNumeric, obj({{"chromeShading", num(kNaN)}}), "settings: chromeShading must be a number"},
        {"integer above its range", kNumeric, obj({{"dialogScreenIndex", num(65, "65")}}),
         "settings: dialogScreenIndex is outside the supported range (got 65)"},
        {"integer at its lower bound", kNumeric, obj({{"dialogScreenIndex", num(-1, "-1")}}), ""},
        {"integer with a fraction", kNumeric, obj({{"karaokeSkipSeconds", num(2.5, "2.5")}}),
         "settings: karaokeSkipSeconds must be a whole number"},
        {"integer past 32 bits", kNumeric, obj({{"jogSeconds", num(2147483648.0)}}),
         "settings: jogSeconds must be a whole number"},
        {"integer normalised to itself", kNumeric, obj({{"jogSeconds", num(10, "10").normalized(10)}}), ""},
        {"integer the normaliser moves", kNumeric, obj({{"jogSeconds", num(99, "99").normalized(60)}}),
         "settings: jogSeconds is outside the supported range (got 99)"},
        {"integer not normalised", kNumeric, obj({{"jogSeconds", num(10, "10")}}),
         "settings: jogSeconds is outside the supported range (got 10)"},
        {"real within 0.0001 of its normalised value", kNumeric,
         obj({{"lyricDisplayScale", num(1.00005, "1.00005").normalized(1.0)}}), ""},
        {"real further from its normalised value", kNumeric,
         obj({{"lyricDisplayScale", num(1.0002, "1.0002").normalized(1.0)}}),
         "settings: lyricDisplayScale is outside the supported range (got 1.0002)"},
        {"word limit within the context's range", kNumeric,
         obj({{"commonSearchCacheWordLimit", num(100, "100")}}), ""},
        {"word limit above the context's range", kNumeric,
         obj({{"commonSearchCacheWordLimit", num(50001, "50001")}}),
         "settings: commonSearchCacheWordLimit is outside the supported range (got 50001)"},
        {"keys checked in table order", kNumeric,
         obj({{"fillerAutoTransitionSeconds", str("x")}, {"chromeThickness", num(9, "9")}}),
         "settings: chromeThickness is outside 1-5 (got 9)"},
    });
}

TEST(ProfileSettings, TextValueRules)
{
    run({
        {"normalised word", kText, obj({{"fillerMode", str("between").normalizedTo("between")}}), ""},
        {"word the normaliser changes", kText, obj({{"fillerMode", str("Between").normalizedTo("between")}}),
         "settings: fillerMode has an unsupported value 'Between'"},
        {"word without a normaliser answer", kText, obj({{"fillerCrossfaderCurve", str("linear")}}),
         "settings: fillerCrossfaderCurve has an unsupported value 'linear'"},
        {"not text", kText, obj({{"audienceMarqueeDirection", boolean()}}),
         "settings: audienceMarqueeDirection must be text"},
        {"playlist name of 80 units", kText, obj({{"fillerPlaylistName", str(std::string(80, 'n'))}}), ""},
        {"playlist name of 81 units", kText, obj({{"fillerPlaylistName", str(std::string(81, 'n'))}}),
         "settings: fillerPlaylistName is invalid"},
        {"playlist name of no-break spaces", kText, obj({{"fillerPlaylistName", ustr(u"\u00A0\u3000 ")}}),
         "settings: fillerPlaylistName is invalid"},
    });
}

TEST(ProfileSettings, HotkeyRules)
{
    constexpr std::uint32_t kGood = FENK_PROFILE_KNOWN_ACTION | FENK_PROFILE_SEQUENCE_VALID;
    run({
        {"empty sequence", kHotkey, obj({{"hotkeys", obj({{"showQueueTab", str("  ").with(kGood)}})}}), ""},
        {"reserved shortcut", kHotkey,
         obj({{"hotkeys", obj({{"showQueueTab", str("ctrl+q").normalizedTo("Ctrl+Q").with(kGood)}})}}),
         "settings: hotkeys.showQueueTab uses a reserved shortcut"},
        {"same shortcut for another action", kHotkey,
         obj({{"hotkeys", obj({{"showLibraryDialog", str("Ctrl+Q").normalizedTo("Ctrl+Q").with(kGood)}})}}), ""},
        {"F9 for the library", kHotkey,
         obj({{"hotkeys", obj({{"showLibraryDialog", str("F9").normalizedTo("F9").with(kGood)}})}}),
         "settings: hotkeys.showLibraryDialog uses a reserved shortcut"},
        {"unknown action before its type", kHotkey,
         obj({{"hotkeys", obj({{"launchRockets", num(1)}})}}), "settings: hotkeys.launchRockets is unknown"},
        {"known action that is not text", kHotkey,
         obj({{"hotkeys", obj({{"showQueueTab", num(1).with(kGood)}})}}), "settings: hotkeys.showQueueTab must be text"},
        {"sequence that does not parse", kHotkey,
         obj({{"hotkeys", obj({{"showQueueTab", str("Ctrl+").with(FENK_PROFILE_KNOWN_ACTION)}})}}),
         "settings: hotkeys.showQueueTab is invalid"},
        {"hotkeys not an object", kHotkey, obj({{"hotkeys", arr({})}}), "settings: hotkeys must be an object"},
    });
}

TEST(ProfileSettings, StringListRules)
{
    std::vector<Value> tooMany;
    for (int i = 0; i < 65; ++i) {
        tooMany.push_back(num(i));
    }
    run({
        {"folders", kStringList, obj({{"mediaFolders", arr({str("/media/a"), str("/media/b")})}}), ""},
        {"not a list", kStringList, obj({{"mediaFolders", str("/media")}}), "settings: mediaFolders must be a list"},
        {"too many items before any element", kStringList, obj({{"activeMediaFolders", arr(tooMany)}}),
         "settings: activeMediaFolders has too many items"},
        {"element not text", kStringList, obj({{"mediaFolders", arr({str("/a"), num(1)})}}),
         "settings: mediaFolders[1] must be text"},
        {"blank folder", kStringList, obj({{"mediaFolders", arr({str(" \t")})}}),
         "settings: mediaFolders[0] cannot be empty"},
        {"folder of 4097 units", kStringList, obj({{"mediaFolders", arr({str(std::string(4097, 'p'))})}}),
         "settings: mediaFolders[0] is too long"},
        {"blank text field allowed", kStringList, obj({{"audienceTextFields", arr({str(""), str(" ")})}}), ""},
        {"text field longer than the context allows", kStringList,
         obj({{"audienceTextFields", arr({str(std::string(201, 't'))})}}), "settings: audienceTextFields[0] is too long"},
        {"more text fields than the context allows", kStringList,
         obj({{"audienceTextFields", arr({str(""), str(""), str(""), str(""), str(""), str("")})}}),
         "settings: audienceTextFields has too many items"},
        {"more filler tracks than the context allows", kStringList,
         obj({{"fillerTracks", arr({str("a"), str("b"), str("c"), str("d")})}}),
         "settings: fillerTracks has too many items"},
    });
}

TEST(ProfileSettings, NumberListRules)
{
    run({
        {"normalised gains", kNumberList,
         obj({{"equalizerGains", arr({num(0.5, "0.5").normalized(0.5), num(1, "1").normalized(1.00005)})}}), ""},
        {"gain not a number", kNumberList, obj({{"equalizerGains", arr({str("1")})}}),
         "settings: equalizerGains[0] must be a number"},
        {"gain the normaliser moves", kNumberList,
         obj({{"fillerDeckBEqualizerGains", arr({num(1, "1").normalized(1), num(30, "30").normalized(12)})}}),
         "settings: fillerDeckBEqualizerGains[1] is outside the supported range (got 30)"},
        {"gain not normalised", kNumberList, obj({{"equalizerGains", arr({num(1, "1")})}}),
         "settings: equalizerGains[0] is outside the supported range (got 1)"},
        {"font sizes not a list", kNumberList, obj({{"audienceTextFieldFontSizes", num(3)}}),
         "settings: audienceTextFieldFontSizes must be a list"},
        {"too many positions", kNumberList,
         obj({{"audienceTextFieldXPositions", arr({num(1), num(1), num(1), num(1), num(1), num(1)})}}),
         "settings: audienceTextFieldXPositions has too many items"},
        {"too many colours", kNumberList,
         obj({{"audienceTextColors", arr({str(""), str(""), str(""), str(""), str(""), str("")})}}),
         "settings: audienceTextColors has too many items"},
        {"colour list that is not a list is left to the colour stage", kNumberList,
         obj({{"audienceTextColors", obj({})}}), ""},
    });
}

TEST(ProfileSettings, FillerPlaylistRules)
{
    std::vector<std::pair<std::string, Value>> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.emplace_back("list" + std::to_string(i), arr({}));
    }
    auto hundredOne = hundred;
    hundredOne.emplace_back("one more", arr({}));
    run({
        {"100 playlists", kPlaylists, obj({{"fillerPlaylists", obj(hundred)}}), ""},
        {"101 playlists", kPlaylists, obj({{"fillerPlaylists", obj(hundredOne)}}),
         "settings: fillerPlaylists has too many playlists"},
        {"name of 81 units", kPlaylists, obj({{"fillerPlaylists", obj({{std::string(81, 'n'), arr({})}})}}),
         "settings: fillerPlaylists has an invalid playlist name"},
        {"name of spaces", kPlaylists, obj({{"fillerPlaylists", obj({{"   ", arr({})}})}}),
         "settings: fillerPlaylists has an invalid playlist name"},
        {"playlist not a list", kPlaylists, obj({{"fillerPlaylists", obj({{"Warm up", str("x")}})}}),
         "settings: fillerPlaylists.Warm up must be a list"},
        {"too many tracks", kPlaylists,
         obj({{"fillerPlaylists", obj({{"Warm up", arr({str("a"), str("b"), str("c"), str("d")})}})}}),
         "settings: fillerPlaylists.Warm up has too many tracks"},
        {"blank track", kPlaylists, obj({{"fillerPlaylists", obj({{"Warm up", arr({str("a"), str(" ")})}})}}),
         "settings: fillerPlaylists.Warm up[1] is invalid"},
        {"track of 4097 units", kPlaylists,
         obj({{"fillerPlaylists", obj({{"W", arr({str(std::string(4097, 't'))})}})}}),
         "settings: fillerPlaylists.W[0] is invalid"},
        {"not an object", kPlaylists, obj({{"fillerPlaylists", arr({})}}), "settings: fillerPlaylists must be an object"},
    });
}

TEST(ProfileSettings, AllStagesStopAtTheFirstRejection)
{
    run({
        {"known before the others", kAll, obj({{"proMode", str("x")}, {"bogus", boolean()}}),
         "settings: unknown preference 'bogus'"},
        {"bool before colour", kAll, obj({{"accentColor", str("x")}, {"proMode", str("x")}}),
         "settings: proMode must be true or false"},
        {"a valid document", kAll,
         obj({{"proMode", boolean()}, {"accentColor", str("#FF0000")}, {"appearanceMode", str("dark")},
              {"musicVolume", num(0.5, "0.5")}, {"mediaFolders", arr({str("/m")})}}),
         ""},
    });
}

TEST(ProfileSettings, RefusedProjections)
{
    const ProfileSchemaContext ctx = context(kKnown);
    EXPECT_FALSE(profileSettingsError({}, ctx, u"settings")) << "no nodes";

    Flat notObject = flatten(arr({}));
    EXPECT_FALSE(profileSettingsError(notObject.nodes, ctx, u"settings")) << "node 0 not an object";

    Flat flat = flatten(obj({{"a", obj({{"b", num(1)}})}, {"c", num(2)}}));
    ASSERT_EQ(flat.nodes.size(), 4u);
    EXPECT_TRUE(profileSettingsError(flat.nodes, ctx, u"settings"));

    auto broken = flat.nodes;
    broken[1].subtreeEnd = 0;
    EXPECT_FALSE(profileSettingsError(broken, ctx, u"settings")) << "subtree end of 0";
    broken = flat.nodes;
    broken[2].subtreeEnd = 5;
    EXPECT_FALSE(profileSettingsError(broken, ctx, u"settings")) << "end beyond the count";
    broken = flat.nodes;
    broken[2].subtreeEnd = 4; // "b" runs past the end of "a", which holds it
    EXPECT_FALSE(profileSettingsError(broken, ctx, u"settings")) << "ends that do not nest";
    broken = flat.nodes;
    broken[0].subtreeEnd = 3;
    EXPECT_FALSE(profileSettingsError(broken, ctx, u"settings")) << "root end short of the count";
    broken = flat.nodes;
    broken[3].key.data = nullptr;
    EXPECT_FALSE(profileSettingsError(broken, ctx, u"settings")) << "null key with a length";
}

TEST(ProfileImport, RootFacts)
{
    struct Case {
        const char* name;
        std::uint32_t facts;
        std::uint32_t want;
    };
    constexpr std::uint32_t kSchema = FENK_PROFILE_SCHEMA_MATCHES, kOnly = FENK_PROFILE_SETTINGS_ONLY,
                            kOwn = FENK_PROFILE_OWN_PROFILE_ACTIVE, kProfile = FENK_PROFILE_HAS_PROFILE,
                            kSettings = FENK_PROFILE_HAS_SETTINGS;
    const Case kCases[] = {
        {"importable", kSchema | kProfile | kSettings, 0},
        {"other schema", kProfile | kSettings, 1},
        {"settings only without an own profile", kSchema | kOnly | kProfile | kSettings, 2},
        {"settings only into an own profile", kSchema | kOnly | kOwn | kProfile | kSettings, 0},
        {"no profile", kSchema | kOnly | kOwn, 3},
        {"profile without settings", kSchema | kOnly | kOwn | kProfile, 4},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(profileImportRootError(c.facts), c.want) << c.name;
    }
}

TEST(ProfileImport, Venues)
{
    std::vector<std::uint8_t> facts;
    std::vector<std::uint64_t> want;
    for (int i = 0; i < 200; ++i) {
        const std::uint8_t fact = i % 4 == 1 ? 0x1 : i % 4 == 2 ? 0x2 : 0x3;
        facts.push_back(fact);
        if (fact == 0x3 && want.size() < 100) {
            want.push_back(static_cast<std::uint64_t>(i));
        }
    }
    ASSERT_EQ(std::count(facts.begin(), facts.end(), 0x3), 100);
    facts.insert(facts.end(), 50, 0x3); // 150 qualifying entries in all
    EXPECT_EQ(profileVenueIndices(facts), want);
    EXPECT_TRUE(profileVenueIndices({}).empty());

    std::uint64_t indices[99];
    EXPECT_EQ(fenk_core_profile_venues(facts.data(), facts.size(), indices, 99),
              std::numeric_limits<std::uint64_t>::max())
        << "buffer below 100 slots";
}

} // namespace
} // namespace fenk::core
