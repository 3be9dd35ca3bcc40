#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A text with no NUL in its first 32769 bytes: unreadable. The buffer holds
// exactly those bytes, so a read past them is a sanitizer error.
struct Unterminated {
    std::vector<char> bytes = std::vector<char>(32769, 'a');
    const char* get() const { return bytes.data(); }
};

TEST(ValueNormalizers, IntegerClamps)
{
    struct Case {
        const char* name;
        int (*clamp)(int);
        int input;
        int want;
    };
    const Case kCases[] = {
        {"jog seconds 0 is raised to 1", fenk_normalized_jog_seconds, 0, 1},
        {"jog seconds 61 is lowered to 60", fenk_normalized_jog_seconds, 61, 60},
        {"jog seconds 30 is kept", fenk_normalized_jog_seconds, 30, 30},
        {"key -7 is raised to -6", fenk_normalized_playback_key_semitones, -7, -6},
        {"key 7 is lowered to 6", fenk_normalized_playback_key_semitones, 7, 6},
        {"font size 13 is raised to 14", fenk_normalized_application_font_size, 13, 14},
        {"font size 27 is lowered to 26", fenk_normalized_application_font_size, 27, 26},
        {"fade -1 is raised to 0", fenk_normalized_fade_seconds, -1, 0},
        {"fade 31 is lowered to 30", fenk_normalized_fade_seconds, 31, 30},
        {"port 0 is raised to 1", fenk_normalized_remote_port, 0, 1},
        {"port 65536 is lowered to 65535", fenk_normalized_remote_port, 65536, 65535},
        {"result limit 251 is lowered to 250", fenk_normalized_remote_search_result_limit, 251,
         250},
        {"marquee speed 121 is lowered to 120", fenk_normalized_audience_marquee_speed, 121, 120},
        {"upcoming singers 0 is raised to 1", fenk_normalized_audience_upcoming_singer_count, 0, 1},
        {"bar thickness 13 is lowered to 12", fenk_normalized_audience_progress_bar_thickness, 13,
         12},
        {"snapshots 24 is raised to 25", fenk_normalized_statistics_snapshot_limit, 24, 25},
        {"percent 101 is lowered to 100", fenk_normalized_percent, 101, 100},
        {"tempo percent 49 is raised to 50", fenk_normalized_playback_tempo_percent, 49, 50},
        {"tempo percent 151 is lowered to 150", fenk_normalized_playback_tempo_percent, 151, 150},
        {"crossfader percent -101 is raised to -100", fenk_normalized_filler_crossfader_percent,
         -101, -100},
        {"crossfader percent 101 is lowered to 100", fenk_normalized_filler_crossfader_percent, 101,
         100},
        {"smallest int is raised", fenk_normalized_percent, INT_MIN, 0},
        {"largest int is lowered", fenk_normalized_remote_port, INT_MAX, 65535},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.clamp(c.input), c.want) << c.name;
    }
}

TEST(ValueNormalizers, RealClamps)
{
    struct Case {
        const char* name;
        double got;
        double want;
    };
    const Case kCases[] = {
        {"tempo NaN falls back to 1", fenk_normalized_playback_tempo(kNaN), 1.0},
        {"tempo 0.49 is raised to 0.5", fenk_normalized_playback_tempo(0.49), 0.5},
        {"tempo 2 is lowered to 1.5", fenk_normalized_playback_tempo(2.0), 1.5},
        {"tempo minus infinity falls back", fenk_normalized_playback_tempo(-kInf), 1.0},
        {"unit interval infinity gives the fallback", fenk_normalized_unit_interval(kInf, 0.3),
         0.3},
        {"unit interval fallback is returned as given", fenk_normalized_unit_interval(kNaN, 7.0),
         7.0},
        {"unit interval -0.1 is raised to 0", fenk_normalized_unit_interval(-0.1, 0.3), 0.0},
        {"unit interval 0.25 is kept", fenk_normalized_unit_interval(0.25, 0.3), 0.25},
        {"auto transition NaN gives 4", fenk_normalized_filler_auto_transition_seconds(kNaN), 4.0},
        {"auto transition 13 gives 12", fenk_normalized_filler_auto_transition_seconds(13.0), 12.0},
        {"crossfader NaN gives 0", fenk_normalized_filler_crossfader(kNaN), 0.0},
        {"crossfader -2 gives -1", fenk_normalized_filler_crossfader(-2.0), -1.0},
        {"shadow NaN gives 0.72", fenk_normalized_audience_text_shadow_strength(kNaN), 0.72},
        {"lyric scale 0.5 gives 0.75", fenk_normalized_lyric_display_scale(0.5), 0.75},
        {"lyric scale infinity gives 1", fenk_normalized_lyric_display_scale(kInf), 1.0},
        {"text field font 500 gives 220",
         fenk_normalized_audience_text_field_font_size(500.0, 34.0), 220.0},
        {"text field font NaN gives the fallback as given",
         fenk_normalized_audience_text_field_font_size(kNaN, 1000.0), 1000.0},
        {"crossfader fraction of 0 is 0.5", fenk_filler_crossfader_position_fraction(0.0), 0.5},
        {"crossfader fraction of -3 is 0", fenk_filler_crossfader_position_fraction(-3.0), 0.0},
        {"crossfader fraction of 0.5 is 0.75", fenk_filler_crossfader_position_fraction(0.5), 0.75},
        {"crossfader fraction of NaN is the centre", fenk_filler_crossfader_position_fraction(kNaN),
         0.5},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

TEST(ValueNormalizers, TextFieldPosition)
{
    struct Case {
        const char* name;
        double value;
        int want;
    };
    const Case kCases[] = {
        {"half rounds away from zero", 2.5, 3},
        {"just under a half rounds down", 2.4999, 2},
        {"-0.4 rounds to 0", -0.4, 0},
        {"-2.5 rounds to -3, then 0", -2.5, 0},
        {"NaN gives the fallback", kNaN, 7},
        {"infinity gives the fallback", kInf, 7},
        {"20000 is lowered to 10000", 20000.0, 10000},
        {"9999.5 rounds up to the maximum", 9999.5, 10000},
        {"huge value saturates at the maximum", 1e300, 10000},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_normalized_audience_text_field_position(c.value, 7), c.want) << c.name;
    }
}

TEST(ValueNormalizers, EqualizerControls)
{
    struct Case {
        const char* name;
        double got;
        double want;
    };
    const Case kCases[] = {
        {"gain 13 dB is lowered to 12", fenk_normalized_equalizer_gain(13.0), 12.0},
        {"gain -13 dB is raised to -12", fenk_normalized_equalizer_gain(-13.0), -12.0},
        {"gain NaN is 0", fenk_normalized_equalizer_gain(kNaN), 0.0},
        {"fraction of 0 dB is 0.5", fenk_normalized_equalizer_gain_fraction(0.0), 0.5},
        {"fraction of 24 dB is 1", fenk_normalized_equalizer_gain_fraction(24.0), 1.0},
        {"fraction of -6 dB is 0.25", fenk_normalized_equalizer_gain_fraction(-6.0), 0.25},
        {"fraction of NaN is 0.5", fenk_normalized_equalizer_gain_fraction(kNaN), 0.5},
        {"gain for 0.25 is -6 dB", fenk_equalizer_gain_for_fraction(0.25), -6.0},
        {"gain for 2 is 12 dB", fenk_equalizer_gain_for_fraction(2.0), 12.0},
        {"gain for NaN is 0 dB", fenk_equalizer_gain_for_fraction(kNaN), 0.0},
        {"rate 44 Hz is replaced", fenk_normalized_equalizer_sample_rate(44.0), 44100.0},
        {"rate 48000 is kept", fenk_normalized_equalizer_sample_rate(48000.0), 48000.0},
        {"rate 400/9 is kept", fenk_normalized_equalizer_sample_rate(400.0 / 9.0), 400.0 / 9.0},
        {"rate infinity is replaced", fenk_normalized_equalizer_sample_rate(kInf), 44100.0},
        {"30 kHz at 44.1 kHz is 19845 Hz", fenk_equalizer_filter_frequency(30000.0, 44100.0),
         19845.0},
        {"10 Hz is raised to 20", fenk_equalizer_filter_frequency(10.0, 48000.0), 20.0},
        {"NaN frequency is 20", fenk_equalizer_filter_frequency(kNaN, 48000.0), 20.0},
        {"bad rate means 44.1 kHz", fenk_equalizer_filter_frequency(30000.0, kNaN), 19845.0},
        {"1 kHz at 48 kHz is kept", fenk_equalizer_filter_frequency(1000.0, 48000.0), 1000.0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
    // At the lowest rate the upper bound meets the 20 Hz floor.
    EXPECT_DOUBLE_EQ(fenk_equalizer_filter_frequency(1000.0, 400.0 / 9.0), 20.0);
}

// The level the meter must show, worked out independently: the DFT of the
// block at the band frequency, as power per sample squared on a 72 dB scale.
double referenceLevel(const std::vector<double>& samples, double rate, double frequency)
{
    std::complex<double> sum;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        sum += samples[n] *
               std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
    }
    const double count = static_cast<double>(samples.size());
    const double power = std::norm(sum) / (count > 1 ? count * count : 1.0);
    if (power < 1e-12) {
        return 0.0;
    }
    return std::clamp((10.0 * std::log10(power) + 72.0) / 72.0, 0.0, 1.0);
}

std::vector<double> sine(double amplitude, double frequency, double rate, std::size_t count)
{
    std::vector<double> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        samples[n] = amplitude *
                     std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
    }
    return samples;
}

TEST(ValueNormalizers, MeterLevel)
{
    struct Case {
        const char* name;
        std::vector<double> samples;
        double rate;
        double band;     // as handed to the meter
        double usedBand; // after the meter's clamp
        double usedRate; // after the rate normalisation
    };
    const Case kCases[] = {
        {"full-scale sine on the band", sine(1.0, 1000.0, 48000.0, 480), 48000.0, 1000.0, 1000.0,
         48000.0},
        {"quiet sine on the band", sine(0.01, 1000.0, 48000.0, 480), 48000.0, 1000.0, 1000.0,
         48000.0},
        {"sine far from the band", sine(1.0, 5000.0, 48000.0, 480), 48000.0, 125.0, 125.0, 48000.0},
        {"band above 0.46 of the rate is lowered", sine(1.0, 20286.0, 44100.0, 441), 44100.0,
         30000.0, 0.46 * 44100.0, 44100.0},
        {"band below 20 Hz is raised", sine(1.0, 20.0, 8000.0, 800), 8000.0, 1.0, 20.0, 8000.0},
        {"a bad rate means 44.1 kHz", sine(1.0, 1000.0, 44100.0, 441), kNaN, 1000.0, 1000.0,
         44100.0},
        {"one sample is not divided", {0.5}, 48000.0, 1000.0, 1000.0, 48000.0},
    };
    for (const Case& c : kCases) {
        const double got = fenk_normalized_equalizer_meter_level(c.samples.data(), c.samples.size(),
                                                                 c.rate, c.band);
        EXPECT_NEAR(got, referenceLevel(c.samples, c.usedRate, c.usedBand), 1e-9) << c.name;
        EXPECT_GE(got, 0.0) << c.name;
        EXPECT_LE(got, 1.0) << c.name;
    }
    EXPECT_GT(fenk_normalized_equalizer_meter_level(kCases[0].samples.data(), 480, 48000.0, 1000.0),
              0.9);

    const std::vector<double> silence(512, 0.0);
    std::vector<double> broken = sine(1.0, 1000.0, 48000.0, 480);
    broken[10] = kNaN;
    struct Zero {
        const char* name;
        const double* samples;
        std::size_t count;
    };
    const Zero kZeros[] = {
        {"silence", silence.data(), silence.size()},
        {"null samples", nullptr, 10},
        {"no samples", silence.data(), 0},
        {"a NaN sample", broken.data(), broken.size()},
    };
    for (const Zero& z : kZeros) {
        EXPECT_EQ(fenk_normalized_equalizer_meter_level(z.samples, z.count, 48000.0, 1000.0), 0.0)
            << z.name;
    }
}

TEST(ValueNormalizers, MeterSmoothing)
{
    struct Case {
        const char* name;
        double level;
        double previous;
        double want;
    };
    const Case kCases[] = {
        {"rising from 0 to 1", 1.0, 0.0, 0.72},
        {"falling from 1 to 0", 0.0, 1.0, 0.8},
        {"equal readings rise", 0.5, 0.5, 0.72 * 0.5 + 0.28 * 0.5},
        {"falling from 0.9 to 0.1", 0.1, 0.9, 0.2 * 0.1 + 0.8 * 0.9},
        {"NaN new level counts as 0", kNaN, 0.5, 0.8 * 0.5},
        {"levels above 1 count as 1", 2.0, 0.0, 0.72},
        {"infinite previous counts as 0", 0.5, kInf, 0.72 * 0.5},
        {"negative levels count as 0", -1.0, -1.0, 0.0},
    };
    for (const Case& c : kCases) {
        EXPECT_DOUBLE_EQ(fenk_smoothed_equalizer_meter_level(c.level, c.previous), c.want)
            << c.name;
    }
}

TEST(ValueNormalizers, EndFade)
{
    struct Case {
        const char* name;
        int flags[3];
        double positionMs;
        double durationMs;
        double fadeSeconds;
        int want;
    };
    const Case kCases[] = {
        {"one millisecond before the fade", {1, 1, 1}, 195999, 200000, 4, 0},
        {"the fade's first millisecond", {1, 1, 1}, 196000, 200000, 4, 1},
        {"the last millisecond", {1, 1, 1}, 199999, 200000, 4, 1},
        {"the end itself", {1, 1, 1}, 200000, 200000, 4, 0},
        {"no fade length", {1, 1, 1}, 199999, 200000, 0, 0},
        {"20 s counts as 12 s", {1, 1, 1}, 188000, 200000, 20, 1},
        {"20 s counts as 12 s, just before", {1, 1, 1}, 187999, 200000, 20, 0},
        {"fade as long as the track", {1, 1, 1}, 1000, 4000, 4, 0},
        {"automatic transitions off", {0, 1, 1}, 199000, 200000, 4, 0},
        {"deck fade off", {1, 0, 1}, 199000, 200000, 4, 0},
        {"mode without fades", {1, 1, 0}, 199000, 200000, 4, 0},
        {"any non-zero flag is true", {2, -1, 7}, 199000, 200000, 4, 1},
        {"NaN position", {1, 1, 1}, kNaN, 200000, 4, 0},
        {"infinite duration", {1, 1, 1}, 199000, kInf, 4, 0},
        {"NaN fade", {1, 1, 1}, 199000, 200000, kNaN, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_filler_end_fade_eligible(c.flags[0], c.flags[1], c.flags[2], c.positionMs,
                                                c.durationMs, c.fadeSeconds),
                  c.want)
            << c.name;
    }
}

TEST(ValueNormalizers, TextChoices)
{
    const Unterminated unreadable;
    struct Case {
        const char* name;
        const char* (*normalise)(const char*);
        const char* input;
        const char* want;
    };
    const Case kCases[] = {
        {"filler mode: between singers", fenk_normalized_filler_mode, "  Between Singers  ",
         "between"},
        {"filler mode: upper case", fenk_normalized_filler_mode, "CONTINUOUS", "continuous"},
        {"filler mode: controls trimmed", fenk_normalized_filler_mode, "\tmanual\n", "manual"},
        {"filler mode: after", fenk_normalized_filler_mode, "after", "after"},
        {"filler mode: unknown word", fenk_normalized_filler_mode, "sometimes", "off"},
        {"filler mode: null", fenk_normalized_filler_mode, nullptr, "off"},
        {"filler mode: unreadable", fenk_normalized_filler_mode, unreadable.get(), "off"},
        {"curve: any case of linear", fenk_normalized_filler_crossfader_curve, "Linear", "linear"},
        {"curve: upper-case equal power", fenk_normalized_filler_crossfader_curve, "EQUALPOWER",
         "equalPower"},
        {"curve: exact equal power", fenk_normalized_filler_crossfader_curve, " equalPower ",
         "equalPower"},
        {"curve: empty", fenk_normalized_filler_crossfader_curve, "", "equalPower"},
        {"curve: unreadable", fenk_normalized_filler_crossfader_curve, unreadable.get(),
         "equalPower"},
        {"bar position: bottom in capitals", fenk_normalized_audience_progress_bar_position,
         " BOTTOM ", "bottom"},
        {"bar position: unknown", fenk_normalized_audience_progress_bar_position, "middle", "top"},
        {"bar position: null", fenk_normalized_audience_progress_bar_position, nullptr, "top"},
        {"bar position: unreadable", fenk_normalized_audience_progress_bar_position,
         unreadable.get(), "top"},
        {"marquee: LTR", fenk_normalized_audience_marquee_direction, "LTR", "leftToRight"},
        {"marquee: capital L is not exact", fenk_normalized_audience_marquee_direction,
         "LeftToRight", "rightToLeft"},
        {"marquee: exact spelling kept", fenk_normalized_audience_marquee_direction, "leftToRight",
         "leftToRight"},
        {"marquee: right", fenk_normalized_audience_marquee_direction, "Right", "leftToRight"},
        {"marquee: rtl", fenk_normalized_audience_marquee_direction, "rtl", "rightToLeft"},
        {"marquee: left", fenk_normalized_audience_marquee_direction, "left", "rightToLeft"},
        {"marquee: unreadable", fenk_normalized_audience_marquee_direction, unreadable.get(),
         "rightToLeft"},
        {"playlist: only spaces", fenk_normalized_filler_playlist_name, "     ", "Default"},
        {"playlist: null", fenk_normalized_filler_playlist_name, nullptr, "Default"},
        {"playlist: unreadable", fenk_normalized_filler_playlist_name, unreadable.get(), "Default"},
        {"playlist: separators and controls", fenk_normalized_filler_playlist_name,
         " Late\xE2\x80\xA8Night\x01Mix ", "Late Night Mix"},
        {"playlist: invalid UTF-8", fenk_normalized_filler_playlist_name,
         "a\xFF"
         "b",
         "a b"},
    };
    for (const Case& c : kCases) {
        const char* got = c.normalise(c.input);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_STREQ(got, c.want) << c.name;
    }

    const std::string hundred(100, 'x');
    EXPECT_EQ(std::string(fenk_normalized_filler_playlist_name(hundred.c_str())),
              std::string(80, 'x'));
    std::string accents;
    for (int i = 0; i < 100; ++i) {
        accents += "\xC3\xA9";
    }
    EXPECT_EQ(std::string(fenk_normalized_filler_playlist_name(accents.c_str())),
              accents.substr(0, 160));
}

TEST(ValueNormalizers, Sanitizers)
{
    const Unterminated unreadable;
    const std::string longest(32768, 'b');
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    const auto line = [](const char* text, std::size_t limit) {
        return std::string(fenk_text_sanitized_single_line(text, limit));
    };
    const Case kCases[] = {
        {"single line: breaks become spaces, ends trimmed", line("  a\nb\r\n  ", 100), "a b"},
        {"single line: limit 0", line("abc", 0), ""},
        {"single line: cut keeps whole characters", line("h\xC3\xA9llo", 2), "h"},
        {"single line: trimmed after the cut", line("ab  cd", 4), "ab"},
        {"single line: limit above 32768 is capped", line(longest.c_str(), SIZE_MAX), longest},
        {"single line: null", line(nullptr, 10), ""},
        {"single line: unreadable", line(unreadable.get(), 10), ""},
        {"export: C1 control and separator",
         fenk_export_sanitized_text("a\xC2\x85"
                                    "b\xE2\x80\xA9"),
         "a b "},
        {"export: no trimming", fenk_export_sanitized_text(" a\n"), " a "},
        {"export: invalid UTF-8",
         fenk_export_sanitized_text("\xFF"
                                    "x\xC3"),
         " x "},
        {"export: unreadable", fenk_export_sanitized_text(unreadable.get()), ""},
        {"CSV: formula gets an apostrophe", fenk_export_csv_cell("=SUM(A1)"), "'=SUM(A1)"},
        {"CSV: formula after spaces", fenk_export_csv_cell("  -1"), "'  -1"},
        {"CSV: plus and at signs", fenk_export_csv_cell("@x"), "'@x"},
        {"CSV: comma is quoted", fenk_export_csv_cell("a,b"), "\"a,b\""},
        {"CSV: quotes are doubled", fenk_export_csv_cell("say \"hi\""), "\"say \"\"hi\"\"\""},
        {"CSV: line feed becomes a space", fenk_export_csv_cell("a\nb"), "a b"},
        {"CSV: apostrophe inside the quotes", fenk_export_csv_cell("+a,b"), "\"'+a,b\""},
        {"CSV: plain text unchanged", fenk_export_csv_cell("plain"), "plain"},
        {"CSV: null", fenk_export_csv_cell(nullptr), ""},
        {"CSV: unreadable", fenk_export_csv_cell(unreadable.get()), ""},
        {"file name: words and marks", fenk_safe_filename_component("My Profile!!"), "my-profile"},
        {"file name: only asterisks", fenk_safe_filename_component("****"), "profile"},
        {"file name: accented capital first", fenk_safe_filename_component("\xC3\x89mile Zola"),
         "mile-zola"},
        {"file name: runs become one hyphen", fenk_safe_filename_component("a -- b"), "a-b"},
        {"file name: empty", fenk_safe_filename_component(""), "profile"},
        {"file name: null", fenk_safe_filename_component(nullptr), "profile"},
        {"file name: unreadable", fenk_safe_filename_component(unreadable.get()), "profile"},
        {"file name: 80 characters at most",
         fenk_safe_filename_component(std::string(100, 'A').c_str()), std::string(80, 'a')},
        {"file name: hyphen at the cut is removed",
         fenk_safe_filename_component((std::string(79, 'a') + "!b").c_str()), std::string(79, 'a')},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

TEST(ValueNormalizers, SanitizersOfACore)
{
    const Unterminated unreadable;
    fenk_core* core = fenk_core_create();
    ASSERT_NE(core, nullptr);
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    const Case kCases[] = {
        {"single line: breaks become spaces, ends trimmed",
         fenk_sanitized_single_line_text(core, "  a\nb\r\n  ", 100), "a b"},
        {"single line: cut keeps whole characters", fenk_sanitized_single_line_text(core, "h\xC3\xA9llo", 2), "h"},
        {"single line: limit 0", fenk_sanitized_single_line_text(core, "abc", 0), ""},
        {"single line: unreadable", fenk_sanitized_single_line_text(core, unreadable.get(), 10), ""},
        {"single line: null core", fenk_sanitized_single_line_text(nullptr, "abc", 10), ""},
        {"plain field: no trimming, invalid UTF-8 a space",
         fenk_sanitized_plain_text_field(core, " a\n\xFF"), " a  "},
        {"plain field: null core", fenk_sanitized_plain_text_field(nullptr, "abc"), ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
    // The answer is the core's scratch: the next text result of the thread replaces it.
    const char* first = fenk_sanitized_plain_text_field(core, "one");
    const char* second = fenk_sanitized_single_line_text(core, "two", 10);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "two");
    EXPECT_STREQ(fenk_last_error(core), "");
    fenk_core_destroy(core);
}

TEST(ValueNormalizers, RedactionCheck)
{
    const Unterminated unreadable;
    struct Case {
        const char* name;
        const char* key;
        int want;
    };
    const Case kCases[] = {
        {"token in lower case", "api_token", 1},
        {"PASS inside PASSPHRASE", "PASSPHRASE", 1},
        {"plain substring match", "KEYBOARD_LAYOUT", 1},
        {"cookie", " session_cookie ", 1},
        {"credential", "GIT_CREDENTIAL_HELPER", 1},
        {"authorisation headers are hidden too", "HTTP_AUTHORIZATION", 1},
        {"HOME is shown", "HOME", 0},
        {"PATH is shown", "PATH", 0},
        {"empty name", "", 0},
        {"null reads as empty", nullptr, 0},
        {"unreadable is hidden", unreadable.get(), 1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_settings_should_redact_diagnostic_environment_key(c.key), c.want) << c.name;
    }
}

// Each text function returns its own slot of the calling thread: a second
// call overwrites the first answer, other functions and threads do not.
TEST(ValueNormalizers, PerThreadSlots)
{
    const char* first = fenk_export_csv_cell("one");
    const char* mode = fenk_normalized_filler_mode("manual");
    const char* second = fenk_export_csv_cell("two");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "two");
    EXPECT_STREQ(mode, "manual");

    std::string seenOnOtherThread;
    std::thread other([&] {
        const char* mine = fenk_export_csv_cell("three");
        seenOnOtherThread = mine;
    });
    other.join();
    EXPECT_EQ(seenOnOtherThread, "three");
    EXPECT_STREQ(second, "two");
}

} // namespace
