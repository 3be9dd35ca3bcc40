#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/equalizer_plans.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"
#include "core/primitives/file_handles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <fcntl.h>

namespace fenk::qtquick {
namespace {

const QString kSingerKind = QStringLiteral("singer");
const QString kFillerKind = QStringLiteral("filler");
const QString kSingerDefaultKind = QStringLiteral("singerDefault");

QVariantList flatGains(qsizetype bands)
{
    return QVariantList(bands, 0.0);
}

} // namespace

QString FenkQtQuickOperatorState::equalizerSettingsRootPath() const
{
    return QDir(operatorDataRoot()).filePath(QStringLiteral("equalizer"));
}

QString FenkQtQuickOperatorState::singerDefaultEqualizerPath() const
{
    return QDir(equalizerSettingsRootPath()).filePath(QStringLiteral("singers/default.json"));
}

QString FenkQtQuickOperatorState::singerEqualizerPath(int singerId, const QString& name) const
{
    return QDir(QDir(equalizerSettingsRootPath()).filePath(QStringLiteral("singers")))
        .filePath(equalizerSingerProfileFileName(singerId, name));
}

QString FenkQtQuickOperatorState::fillerEqualizerPath(const QString& trackPath) const
{
    return QDir(QDir(equalizerSettingsRootPath()).filePath(QStringLiteral("fillertunes")))
        .filePath(equalizerFillerProfileFileName(trackPath));
}

bool FenkQtQuickOperatorState::loadEqualizerGains(const QString& path, QVariantList& gains) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A profile is a few hundred bytes; anything far larger is not one.
    const qint64 limit = fenk_settings_max_equalizer_profile_bytes();
    const QByteArray document = file.read(limit + 1);
    if (document.size() > limit)
        return false;
    const std::optional<QVariantList> loaded = equalizerProfileGains(document);
    if (!loaded)
        return false;
    gains = *loaded;
    return true;
}

bool FenkQtQuickOperatorState::saveEqualizerGains(const QString& path, const QVariantList& gains,
                                                  const QString& kind) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const core::detail::UniqueFd folder(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    const QByteArray document = equalizerProfileDocument(gains, kind);
    return !core::detail::writeFileAtomically(folder.get(), QFile::encodeName(info.fileName()).toStdString(),
                                              std::string_view(document.constData(), size_t(document.size())));
}

void FenkQtQuickOperatorState::activateEqualizerProfile()
{
    QString path;
    QString kind;
    if (m_equalizer.fillerRouteEnabled) {
        const QString track = fillerDeckAPath().isEmpty() ? fillerDeckBPath() : fillerDeckAPath();
        if (!track.isEmpty()) {
            path = fillerEqualizerPath(track);
            kind = kFillerKind;
        }
    } else {
        const int singerId = m_core ? fenk_current_singer_id(m_core) : 0;
        if (singerId > 0) {
            path = singerEqualizerPath(singerId, m_transport.currentSinger);
            kind = kSingerKind;
        }
    }
    if (path == m_equalizer.activeEqualizerProfilePath)
        return;
    // The profile being left keeps the gains it had.
    saveActiveEqualizerProfile();
    m_equalizer.activeEqualizerProfilePath = path;
    m_equalizer.activeEqualizerProfileKind = kind;

    const qsizetype bands = m_equalizer.equalizerGains.size();
    if (m_equalizer.equalizerProfilesPersist && !path.isEmpty()) {
        QVariantList gains;
        if (loadEqualizerGains(path, gains) ||
            (kind == kSingerKind && loadEqualizerGains(singerDefaultEqualizerPath(), gains)))
            m_equalizer.equalizerGains = gains;
        else if (m_equalizer.equalizerResetOnProfileChange)
            m_equalizer.equalizerGains = flatGains(bands);
    } else if (m_equalizer.equalizerResetOnProfileChange) {
        m_equalizer.equalizerGains = flatGains(bands);
    }
    applyEqualizerRouting();
}

void FenkQtQuickOperatorState::saveActiveEqualizerProfile()
{
    if (m_equalizerProfileSaveTimer)
        m_equalizerProfileSaveTimer->stop();
    if (!m_equalizer.equalizerProfilesPersist || m_equalizer.activeEqualizerProfilePath.isEmpty())
        return;
    if (saveEqualizerGains(m_equalizer.activeEqualizerProfilePath, m_equalizer.equalizerGains,
                           m_equalizer.activeEqualizerProfileKind)) {
        m_equalizer.equalizerProfileSaveFailureReported = false;
        return;
    }
    // Without a word the operator's edits for this performer would be lost;
    // one report per run of failures keeps a 350 ms save from flooding the log.
    if (m_equalizer.equalizerProfileSaveFailureReported)
        return;
    m_equalizer.equalizerProfileSaveFailureReported = true;
    recordSessionTrace(QStringLiteral("equalizer.profile.saveFailed"),
                       {{QStringLiteral("kind"), m_equalizer.activeEqualizerProfileKind}});
    m_status.status = QStringLiteral("Could not save the equalizer profile");
    if (!m_shutdownPrepared->load())
        publishControlState();
}

void FenkQtQuickOperatorState::scheduleEqualizerProfileSave()
{
    if (!m_equalizer.equalizerProfilesPersist || !m_equalizerProfileSaveTimer ||
        m_equalizer.activeEqualizerProfilePath.isEmpty())
        return;
    m_equalizerProfileSaveTimer->start();
}

void FenkQtQuickOperatorState::loadSingerDefaultEqualizer()
{
    QVariantList gains;
    if (loadEqualizerGains(singerDefaultEqualizerPath(), gains)) {
        m_status.status = QStringLiteral("Loaded singer default EQ");
    } else {
        gains = flatGains(m_equalizer.equalizerGains.size());
        m_status.status = QStringLiteral("No singer default EQ was saved; loaded flat EQ");
    }
    m_equalizer.equalizerGains = gains;
    applyEqualizerRouting();
    scheduleEqualizerProfileSave();
    scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::saveCurrentEqualizerAsSingerDefault()
{
    const bool saved = saveEqualizerGains(singerDefaultEqualizerPath(), m_equalizer.equalizerGains, kSingerDefaultKind);
    m_status.status = saved ? QStringLiteral("Saved current EQ as the singer default")
                            : QStringLiteral("Could not save the singer default EQ");
    emit changed();
}

void FenkQtQuickOperatorState::resetSingerDefaultEqualizer()
{
    const bool saved =
        saveEqualizerGains(singerDefaultEqualizerPath(), flatGains(m_equalizer.equalizerGains.size()), kSingerDefaultKind);
    m_status.status = saved ? QStringLiteral("Singer default EQ reset")
                            : QStringLiteral("Could not reset the singer default EQ");
    emit changed();
}

void FenkQtQuickOperatorState::setEqualizerProfilesPersist(bool value)
{
    if (value == m_equalizer.equalizerProfilesPersist)
        return;
    m_equalizer.equalizerProfilesPersist = value;
    saveQtSettings();
    emit changed();
}

bool FenkQtQuickOperatorState::equalizerResetOnProfileChange() const
{
    return m_equalizer.equalizerResetOnProfileChange;
}

void FenkQtQuickOperatorState::setEqualizerResetOnProfileChange(bool value)
{
    if (value == m_equalizer.equalizerResetOnProfileChange)
        return;
    m_equalizer.equalizerResetOnProfileChange = value;
    saveQtSettings();
    emit changed();
}

} // namespace fenk::qtquick
