#include "test_operator_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickControls2/QQuickStyle>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace {

// What the settings tests look at besides the components: the file the
// typography keys land in, read the way the application's own store reads it.
class SettingsProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariant storedValue(const QString& key) const
    {
        QSettings settings;
        return settings.value(key);
    }
    Q_INVOKABLE QString settingsFileName() const
    {
        QSettings settings;
        return settings.fileName();
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Fenk Test"));
        QCoreApplication::setApplicationName(QStringLiteral("Fenk Widget Kit Test"));
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto* state = new TestOperatorState(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("operatorState"), state);
        engine->rootContext()->setContextProperty(QStringLiteral("uiSmokeMode"),
                                                  qEnvironmentVariableIntValue("FENK_QML_TEST_SMOKE_MODE") == 1);
        auto* probe = new SettingsProbe;
        probe->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("settingsProbe"), probe);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The offscreen platform reports no hover effects; the desk's desktop
    // does, and the controls' hover faces are part of what is tested.
    qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    // The settings store lives in a folder of this run unless a test that
    // spans two processes names the folder they share.
    std::unique_ptr<QTemporaryDir> ownConfig;
    if (!qEnvironmentVariableIsSet("FENK_QML_TEST_CONFIG_HOME")) {
        ownConfig = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", ownConfig->path().toUtf8());
    } else {
        qputenv("XDG_CONFIG_HOME", qgetenv("FENK_QML_TEST_CONFIG_HOME"));
    }
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "fenk_qml_tests", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "quick_test_main.moc"
