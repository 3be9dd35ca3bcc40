#pragma once

#include "platform/qt-quick/layout_model.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/update_controller.h"

#include <QEvent>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QString>

namespace fenk::qtquick {

// Where the interface documents live: the module FenkQtQuick in the
// program's resources.
inline constexpr const char* kInterfaceDocumentFolder = "qrc:/qt/qml/FenkQtQuick/qml/";
// The import path of the modules built into the resources; Qt 6.4 does not
// search it by itself.
inline constexpr const char* kResourceImportPath = "qrc:/qt/qml";

// The one object the program entry creates for a normal run. It owns, as
// plain members, the services the operator interface reaches; members are
// constructed in declaration order and destroyed in reverse, so the engine
// (with the interface documents and the image providers) goes first, while
// the operator state they bind to still exists. GUI thread only.
class FenkQtQuickApp : public QObject {
    Q_OBJECT

public:
    // Builds the operator state: loads the settings, starts the operator
    // services and restores the saved event. Loads no document.
    // `uiSmokeMode` is the entry's smoke selection (a smoke run that plays no
    // real media), published to the interface as the property of that name.
    explicit FenkQtQuickApp(bool uiSmokeMode);
    ~FenkQtQuickApp() override;

    FenkQtQuickApp(const FenkQtQuickApp&) = delete;
    FenkQtQuickApp& operator=(const FenkQtQuickApp&) = delete;

    // Registers the image providers and the root-context properties, loads
    // the operator window, wires the quit path and installs the quit and
    // activation filter on the application. False when the window document
    // produced no root object; nothing after the load is wired then.
    bool load();

    FenkQtQuickOperatorState* operatorState();
    // The engine's first root object, or null.
    QObject* rootObject() const;

public slots:
    // Ends the run once the operator accepted quitting: shuts the operator
    // state down and asks the event loop to exit with 0.
    void finishQuit();

protected:
    // Installed on the application object: a quit request from the system
    // goes to the operator window's requestQuit(), so its profile gate and
    // quit confirmation apply; while the start-up profile gate is up, which
    // may not be passable at all (a locked profile store), it ends the run
    // instead, so a desktop logout is never blocked. Re-activation brings
    // the window forward. Every other event is only observed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FenkQtQuickLayoutModel m_layout;
    FenkQtQuickOperatorState m_operatorState;
    FenkUpdateController m_updates;
    QQmlApplicationEngine m_engine;
    bool m_uiSmokeMode;
};

} // namespace fenk::qtquick
