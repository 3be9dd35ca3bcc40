#pragma once

#include "core/api/fenk_api.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QSettings;

namespace fenk::qtquick {

// One upcoming queue entry as the audience screen shows it; the operator
// state builds the list in queue order.
struct FenkAudienceQueueItem {
    int singerId = 0;
    // Who performs the entry: the singer, with duet partners where there are any.
    QString singer;
    QString title;
};

// Pure; GUI thread. "Up next: <singer> - <title>" for the first item ("Singer"
// and "Untitled" stand in for empty texts), "No queued songs" for none.
QString fenkAudienceUpNextLine(const QList<FenkAudienceQueueItem>& items);

// The audience chip of the tonight bar.
struct FenkAudienceReadiness {
    QString value;
    QString state;
    QString target;
    QString fixTarget;
    QString fixLabel;
    bool fixVisible = false;
};

// Pure; GUI thread. Whether the audience sees the show: hidden, on a display
// that went away, on the operator's own display, or on its own screen.
FenkAudienceReadiness fenkAudienceReadiness(bool visible, bool fullscreen, int screenIndex,
                                            const QStringList& screenNames, int screenCount);
// Pure; GUI thread. "<title> - <singers>", just the title without singers,
// "Ready for the next singer" without a title.
QString fenkAudienceNowPlayingLine(const QString& title, const QString& singers);

// The most singer lyric colours a list holds.
inline constexpr int kFenkSingerLyricColorLimit = 5;

// Pure; any thread. The five standard singer lyric colours, in the order
// the parts of a song take them: sky blue, orange, green, vermilion, purple.
QStringList fenkDefaultSingerLyricColors();

// Pure; any thread. The first five colours, each trimmed and upper-cased
// when it is "#RRGGBB", else the standard colour of its position.
QStringList fenkNormalizedSingerLyricColors(const QStringList& colors);

// Pure; GUI thread. A saved display index that no longer exists goes back to
// the first display, not to the last.
int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount);

// Pure; any thread. The surface of inputs and wells: the canvas mixed 18 %
// toward black on a light look ("light", or "system" over a canvas whose
// relative luminance is at least 0.179), else 18 % toward white; upper-case
// "#RRGGBB".
QString fenkSunkenSurfaceColor(const QString& canvas, const QString& appearanceMode);

// Pure; any thread. The WCAG contrast ratio of two colours, 1 to 21.
double fenkContrastRatio(const QString& foreground, const QString& background);

// Pure; any thread. Black, or white when white contrasts strictly more with
// `background`.
QString fenkSurfaceTextColor(const QString& background);

// Pure; any thread. `preferred` when it reaches `minimum` (clamped to 1 to
// 21) against `background`; else the first colour mixed 1 %, 2 %, ... 100 %
// from it toward black, then toward white, that does; else the best ratio
// seen. Lower-case "#rrggbb".
QString fenkContrastColor(const QString& preferred, const QString& background, double minimum);

// The least contrast operator text keeps against every surface it may stand on.
inline constexpr double kFenkThemeTextContrast = 5.15;

// Pure; any thread. As fenkContrastColor() with kFenkThemeTextContrast,
// counting the worst ratio against the four surfaces of the operator
// palette at once, so one colour reads on each of them.
QString fenkThemeTextColor(const QString& preferred, const QString& canvas, const QString& surface,
                           const QString& raised, const QString& selection);

// ---- The audience text fields and the presentation defaults. Pure; any thread.

// Default text of a field: "Welcome", "Karaoke Night", "Get ready for the
// next singer", then empty (also for any other number).
QString fenkDefaultAudienceTextFieldText(int field);
// One entry per audience text field each.
QStringList fenkDefaultAudienceTextFields();
QVariantList fenkDefaultAudienceTextFieldFontSizes();
QVariantList fenkDefaultAudienceTextFieldXPositions();
QVariantList fenkDefaultAudienceTextFieldYPositions();
QStringList fenkDefaultAudienceTextColors();
QStringList fenkDefaultAudienceTextBackgroundColors();
QStringList fenkDefaultAudienceTextBorderColors();
// The longest audience text, in UTF-16 code units.
int fenkMaximumAudienceTextCharacters();
// Cut to the longest text first, then trimmed.
QString fenkNormalizedAudienceTextFieldText(const QString& text);
// 12..220, a fraction kept; not finite gives the field's default size.
double fenkNormalizedAudienceTextFieldFontSize(int field, double size);
// Rounded, halves away from zero, into 0..10000; not finite gives the
// field's default position (0 beyond the last field).
int fenkNormalizedAudienceTextFieldXPosition(int field, double x);
int fenkNormalizedAudienceTextFieldYPosition(int field, double y);
QString fenkNormalizedAudienceTextColor(const QString& value, const QString& fallback);
QString fenkNormalizedAudienceTextBackgroundColor(const QString& value, const QString& fallback);
QString fenkNormalizedAudienceTextBorderColor(const QString& value, const QString& fallback);

// ---- The audience image overlay. Pure; any thread.

// The overlay map in its one shape: "path" (trimmed, at most 8,192
// characters), "enabled", "x", "y" (0..10000), "width" (40..4096) and at
// most 32 "layers" of ten members each. A layer without an id, with an id
// taken before it (after cutting to 64 characters) or with a type other
// than "text" or "image" is dropped; ids are never invented.
QVariantMap fenkNormalizedAudienceImageOverlay(const QVariantMap& overlay);

// Whether `pathOrUrl` (a path or a file URL) names a picture the audience
// window can show: an existing regular file, not a symbolic link, readable,
// whose header an image reader recognises. {"valid", "path"} with the
// absolute path tested. Any thread: it only touches the file system.
QVariantMap fenkAudienceBackgroundImageCheck(const QString& pathOrUrl);

// ---- Scheduled audience ads. Pure; GUI thread in practice.

// One scheduled ad. Every field has the name of its key in the map, row and
// JSON forms.
struct FenkScheduledAudienceAd {
    // After normalisation a lower-case UUID with hyphens, without braces.
    QString id;
    bool enabled = true;
    QString title;
    QString placement = QStringLiteral("fullscreen"); // "fullscreen", "overlay", "marquee"
    QString mediaType = QStringLiteral("text");       // "image", "video", "text"
    QString startTime;                                // "HH:mm:ss" or "HH:mm"
    QString endTime;                                  // the window excludes its end
    QList<int> daysOfWeek;                            // 1 (Monday) to 7, ascending; empty: every day
    QString text;
    QString mediaPath;
    int durationSeconds = 0; // 5..600, or 0 for the default duration
};

// The core's ad normalisation over the maps of the list, in order: elements
// that are no map are skipped, the first 128 maps are kept, and repeated
// ids are made unique across the list.
QList<FenkScheduledAudienceAd> fenkNormalizedScheduledAudienceAds(const QVariantList& ads);
FenkScheduledAudienceAd fenkNormalizedScheduledAudienceAd(const QVariantMap& ad);
// The map with the eleven keys.
QVariantMap fenkScheduledAudienceAdToMap(const FenkScheduledAudienceAd& ad);
QVariantList fenkScheduledAudienceAdsToRows(const QList<FenkScheduledAudienceAd>& ads);
// A JSON array of one object per ad (keys in sorted order), UTF-8.
QByteArray fenkScheduledAudienceAdsToJson(const QList<FenkScheduledAudienceAd>& ads, QJsonDocument::JsonFormat format);
// Position by position, all eleven members equal.
bool fenkScheduledAudienceAdsEqual(const QList<FenkScheduledAudienceAd>& a, const QList<FenkScheduledAudienceAd>& b);

// ---- The audience settings group

// What the store keeps under "audience/" and the portable document under
// "audience". The starting values are those of a first start: they are the
// defaults of the first load.
struct FenkAudienceSettingsState {
    bool marqueeEnabled = true;
    QString marqueeText = QStringLiteral("Welcome to Fenk");
    int marqueeSpeed = fenk_settings_default_audience_marquee_speed();
    QString marqueeDirection = QString::fromUtf8(fenk_settings_default_audience_marquee_direction());
    int marqueeSingerCount = fenk_settings_default_audience_upcoming_singer_count();
    bool marqueeAtTop = false;
    QString marqueeBackgroundColor = QStringLiteral("#000000");
    QString marqueeTextColor = QStringLiteral("#FFFFFF");
    // Seven lists, one entry per text field each.
    QStringList textFields = fenkDefaultAudienceTextFields();
    QVariantList textFieldFontSizes = fenkDefaultAudienceTextFieldFontSizes();
    QVariantList textFieldXPositions = fenkDefaultAudienceTextFieldXPositions();
    QVariantList textFieldYPositions = fenkDefaultAudienceTextFieldYPositions();
    QStringList textColors = fenkDefaultAudienceTextColors();
    QStringList textBackgroundColors = fenkDefaultAudienceTextBackgroundColors();
    QStringList textBorderColors = fenkDefaultAudienceTextBorderColors();
    double textShadowStrength = fenk_settings_default_audience_text_shadow_strength();
    QString backgroundColor = QStringLiteral("#000000");
    QString backgroundImagePath;
    double lyricDisplayScale = fenk_settings_default_lyric_display_scale();
    QString lyricDisplayColor = QStringLiteral("#FFFFFF");
    QString operatorLyricsLightBackgroundColor = QStringLiteral("#E6E6E6");
    QString operatorLyricsLightTextColor = QStringLiteral("#1A1A1A");
    QString operatorLyricsDarkBackgroundColor = QStringLiteral("#1A1A1A");
    QString progressBarColor = QStringLiteral("#FFFFFF");
    int progressBarThickness = fenk_settings_default_audience_progress_bar_thickness();
    QString progressBarPosition = QString::fromUtf8(fenk_settings_default_audience_progress_bar_position());
    int scheduledAdIntervalSeconds = 120;
    int scheduledAdDurationSeconds = 20;
    QList<FenkScheduledAudienceAd> scheduledAds;
    int screenIndex = 0;
    QVariantMap imageOverlay;
    QStringList singerLyricColors = fenkDefaultSingerLyricColors();
};

// GUI thread only (the store). The stored values over `defaults`, each
// normalised; a missing key keeps its default, a present but unreadable one
// takes its fixed fallback. The screen index is kept only when it is below
// `screenCount`.
FenkAudienceSettingsState fenkLoadAudienceSettings(QSettings& settings, const FenkAudienceSettingsState& defaults,
                                                   int screenCount);
// GUI thread only. Writes the 32 keys through the changed-only write.
void fenkSaveAudienceSettings(QSettings& settings, const FenkAudienceSettingsState& state);
// Pure; any thread. The "audience" section: no marquee text and no screen
// index; the background picture and the overlay under `platform`.
QJsonObject fenkPortableAudienceSettings(const FenkAudienceSettingsState& state, const QString& platform);
// Pure; any thread. The section over `defaults`; a picture path is taken
// only when `pathIsValid` accepts it. Marquee text and screen index stay.
FenkAudienceSettingsState fenkLoadPortableAudienceSettings(const QJsonObject& section, const QString& platform,
                                                           const FenkAudienceSettingsState& defaults,
                                                           const std::function<bool(const QString&)>& pathIsValid);

} // namespace fenk::qtquick
