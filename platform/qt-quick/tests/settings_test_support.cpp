#include "platform/qt-quick/tests/settings_test_support.h"

#include "platform/qt-quick/settings_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <initializer_list>

namespace fenk::qtquick::test {

namespace {

// One group member as the lines below show it; `portable` when the portable
// document carries it.
struct Member {
    const char* name;
    QJsonValue value;
    bool portable = true;
};

// "name=compact JSON value" for each member, in order, and with
// `portableOnly` only for those the document carries.
QStringList memberLines(std::initializer_list<Member> members, bool portableOnly)
{
    QStringList lines;
    for (const Member& member : members) {
        if (portableOnly && !member.portable)
            continue;
        // Wrapped in an array: the writer takes only arrays and objects.
        const QByteArray text = QJsonDocument(QJsonArray{member.value}).toJson(QJsonDocument::Compact);
        lines << QString::fromLatin1(member.name) + QLatin1Char('=') + QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    return lines;
}

} // namespace

void writeTypedSettings(QSettings& settings, int number)
{
    setSettingValue(settings, QStringLiteral("playback/jogSeconds"), number);
    setSettingValue(settings, QStringLiteral("playback/showRemainingTime"), true);
    setSettingValue(settings, QStringLiteral("audio/musicVolume"), 0.85);
    setSettingValue(settings, QStringLiteral("audio/outputDevice"), QStringLiteral("Desk out"));
    setSettingValue(settings, QStringLiteral("library/folders"), QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/b")});
    setSettingValue(settings, QStringLiteral("library/one"), QStringList{QStringLiteral("/srv/c")});
    setSettingValue(settings, QStringLiteral("library/none"), QStringList{});
    setSettingValue(settings, QStringLiteral("layout/panes"), QVariantMap{{QStringLiteral("left"), 240}});
}

QStringList fillerSettingsLines(const FenkFillerSettingsState& state, bool portableOnly)
{
    const auto sorted = [](const QSet<QString>& set) {
        QStringList members(set.cbegin(), set.cend());
        members.sort();
        return QJsonArray::fromStringList(members);
    };
    QJsonObject playlists;
    for (auto it = state.playlists.constBegin(); it != state.playlists.constEnd(); ++it)
        playlists.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return memberLines({
        {"tracks", QJsonArray::fromStringList(state.tracks), true},
        {"deckAConsumedTracks", sorted(state.deckAConsumedTracks), false},
        {"deckBConsumedTracks", sorted(state.deckBConsumedTracks), false},
        {"playlistName", state.playlistName, true},
        {"playlists", playlists, true},
        {"currentIndex", state.currentIndex, true},
        {"volume", state.volume, true},
        {"crossfader", state.crossfader, false},
        {"mode", state.mode, true},
        {"deckMode", state.deckMode, false},
        {"shuffle", state.shuffle, true},
        {"deckAGain", state.deckAGain, false},
        {"deckBGain", state.deckBGain, false},
        {"fadeInSeconds", state.fadeInSeconds, true},
        {"fadeOutSeconds", state.fadeOutSeconds, true},
        {"autoTransitionSeconds", state.autoTransitionSeconds, true},
        {"autoTransitionEnabled", state.autoTransitionEnabled, true},
        {"deckAAutoFadeEnabled", state.deckAAutoFadeEnabled, true},
        {"deckBAutoFadeEnabled", state.deckBAutoFadeEnabled, true},
        {"trackBehavior", state.trackBehavior, false},
        {"crossfaderCurve", state.crossfaderCurve, true},
        {"showDeckEqualizer", state.showDeckEqualizer, true},
        {"deckAEqualizerVisible", state.deckAEqualizerVisible, true},
        {"deckBEqualizerVisible", state.deckBEqualizerVisible, true},
        {"deckAEqualizerGains", QJsonArray::fromVariantList(state.deckAEqualizerGains), true},
        {"deckBEqualizerGains", QJsonArray::fromVariantList(state.deckBEqualizerGains), true},
    }, portableOnly);
}

QStringList appearanceSettingsLines(const FenkAppearanceSettingsState& state)
{
    return memberLines({
        {"profileName", state.profileName},
        {"mode", state.mode},
        {"animationMode", state.animationMode},
        {"accentColor", state.accentColor},
        {"skinPreset", state.skinPreset},
        {"themeBasePreset", state.themeBasePreset},
        {"customSkinColors", QJsonObject::fromVariantMap(state.customSkinColors)},
        {"chromePreset", state.chromePreset},
        {"chromeTrim", state.chromeTrim},
        {"chromeTexture", state.chromeTexture},
        {"chromeThickness", state.chromeThickness},
        {"chromeShading", state.chromeShading},
        {"themeEffects", QJsonObject::fromVariantMap(state.themeEffects)},
        {"themeComponentMetrics", QJsonObject::fromVariantMap(state.themeComponentMetrics)},
    }, false);
}

QStringList audienceSettingsLines(const FenkAudienceSettingsState& s, bool portableOnly)
{
    return memberLines({
        {"marqueeEnabled", s.marqueeEnabled, true},
        {"marqueeText", s.marqueeText, false},
        {"marqueeSpeed", s.marqueeSpeed, true},
        {"marqueeDirection", s.marqueeDirection, true},
        {"marqueeSingerCount", s.marqueeSingerCount, true},
        {"marqueeAtTop", s.marqueeAtTop, true},
        {"marqueeBackgroundColor", s.marqueeBackgroundColor, true},
        {"marqueeTextColor", s.marqueeTextColor, true},
        {"textFields", QJsonArray::fromStringList(s.textFields), true},
        {"textFieldFontSizes", QJsonArray::fromVariantList(s.textFieldFontSizes), true},
        {"textFieldXPositions", QJsonArray::fromVariantList(s.textFieldXPositions), true},
        {"textFieldYPositions", QJsonArray::fromVariantList(s.textFieldYPositions), true},
        {"textColors", QJsonArray::fromStringList(s.textColors), true},
        {"textBackgroundColors", QJsonArray::fromStringList(s.textBackgroundColors), true},
        {"textBorderColors", QJsonArray::fromStringList(s.textBorderColors), true},
        {"textShadowStrength", s.textShadowStrength, true},
        {"backgroundColor", s.backgroundColor, true},
        {"backgroundImagePath", s.backgroundImagePath, true},
        {"lyricDisplayScale", s.lyricDisplayScale, true},
        {"lyricDisplayColor", s.lyricDisplayColor, true},
        {"operatorLyricsLightBackgroundColor", s.operatorLyricsLightBackgroundColor, true},
        {"operatorLyricsLightTextColor", s.operatorLyricsLightTextColor, true},
        {"operatorLyricsDarkBackgroundColor", s.operatorLyricsDarkBackgroundColor, true},
        {"progressBarColor", s.progressBarColor, true},
        {"progressBarThickness", s.progressBarThickness, true},
        {"progressBarPosition", s.progressBarPosition, true},
        {"scheduledAdIntervalSeconds", s.scheduledAdIntervalSeconds, true},
        {"scheduledAdDurationSeconds", s.scheduledAdDurationSeconds, true},
        {"scheduledAds", QJsonDocument::fromJson(fenkScheduledAudienceAdsToJson(s.scheduledAds, QJsonDocument::Compact)).array(),
         true},
        {"screenIndex", s.screenIndex, false},
        {"imageOverlay", QJsonObject::fromVariantMap(s.imageOverlay), true},
        {"singerLyricColors", QJsonArray::fromStringList(s.singerLyricColors), true},
    }, portableOnly);
}

QString storeFileName()
{
    return QSettings().fileName();
}

StoreFile storeFile()
{
    StoreFile file;
    QFile f(storeFileName());
    file.exists = f.exists();
    if (file.exists && f.open(QIODevice::ReadOnly))
        file.bytes = f.readAll();
    file.modified = QFileInfo(f).fileTime(QFileDevice::FileModificationTime);
    return file;
}

bool saveAgainLeavesTheStore(const std::function<void(QSettings&)>& save)
{
    const StoreFile first = storeFile();
    QThread::msleep(20);
    {
        QSettings again;
        save(again);
    }
    return storeFile().modified == first.modified;
}

QStringList runSettingsChild(const std::string& action, bool& ok, const QProcessEnvironment& environment,
                             const QStringList& wrapper)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    QStringList arguments = wrapper;
    arguments << QCoreApplication::applicationFilePath()
              << QStringLiteral("--settings-child=") + QString::fromStdString(action);
    const QString program = arguments.takeFirst();
    child.start(program, arguments);
    ok = child.waitForStarted(10000) && child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
         child.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "%s\n", child.readAllStandardError().constData());
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

RecordingSeam::RecordingSeam(FenkQtQuickOperatorState& state) : m_state(state)
{
    m_state.setFeatureSeam(FenkOperatorFeature::Recording, this);
}

RecordingSeam::~RecordingSeam()
{
    m_state.setFeatureSeam(FenkOperatorFeature::Recording, nullptr);
}

QVariant RecordingSeam::invoke(std::string_view operation, const QVariantList&)
{
    if (operation == "saveQtSettings") {
        ++saves;
        lastSaveMs = QDateTime::currentMSecsSinceEpoch();
    }
    return {};
}

} // namespace fenk::qtquick::test
