#include "platform/qt-quick/tests/settings_test_support.h"

#include "platform/qt-quick/settings_store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace fenk::qtquick::test {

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
