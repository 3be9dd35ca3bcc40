#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/hardware_diagnostics.h"
#include "platform/qt-quick/startup_windows.h"

#include <QGuiApplication>
#include <QRect>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::settingsDialogVisible() const
{
    return m_shell.settingsDialogVisible;
}

bool FenkQtQuickOperatorState::aboutDialogVisible() const
{
    return m_shell.aboutDialogVisible;
}

QVariantMap FenkQtQuickOperatorState::startupOpenWindows() const
{
    return m_shell.startupOpenWindows;
}

QString FenkQtQuickOperatorState::operatorWindowOpenMode() const
{
    return m_shell.operatorWindowOpenMode;
}

int FenkQtQuickOperatorState::dialogScreenIndex() const
{
    return m_shell.dialogScreenIndex;
}

int FenkQtQuickOperatorState::settingsPaneIndex() const
{
    return m_shell.settingsPaneIndex;
}

double FenkQtQuickOperatorState::mainSingerColumnFraction() const
{
    return m_shell.mainSingerColumnFraction;
}

double FenkQtQuickOperatorState::mainQueueColumnFraction() const
{
    return m_shell.mainQueueColumnFraction;
}

bool FenkQtQuickOperatorState::karaokePanelCollapsed() const
{
    return m_shell.karaokePanelCollapsed;
}

bool FenkQtQuickOperatorState::fillerPanelCollapsed() const
{
    return m_shell.fillerPanelCollapsed;
}

bool FenkQtQuickOperatorState::utilityPanelCollapsed() const
{
    return m_shell.utilityPanelCollapsed;
}

void FenkQtQuickOperatorState::showLyrics()
{
    forwardToFeature(FenkOperatorFeature::Audience, "showLyrics");
}

void FenkQtQuickOperatorState::showRemoteRequests()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "showRemoteRequests");
}

void FenkQtQuickOperatorState::cycleFillerDeckView()
{
    forwardToFeature(FenkOperatorFeature::Filler, "cycleFillerDeckView");
}

namespace {

constexpr double kMinimumColumnFraction = 0.05;
constexpr double kMaximumColumnFraction = 0.8;
// Splitter drags report tiny moves; below this a fraction counts as unchanged.
constexpr double kColumnFractionTolerance = 0.0001;

// Which start-up windows the state opens itself, in opening order; the
// interface opens the equalizer window on its own.
constexpr const char* kStartupWindowOrder[] = {
    "library", "music", "soundboard", "profiles", "remoteQueue", "manageSingers",
};

bool storeColumnFraction(double& stored, double requested)
{
    const double clamped = std::clamp(requested, kMinimumColumnFraction, kMaximumColumnFraction);
    if (std::abs(clamped - stored) < kColumnFractionTolerance)
        return false;
    stored = clamped;
    return true;
}

} // namespace

QObject* FenkQtQuickOperatorState::focusedWindow() const
{
    return QGuiApplication::focusWindow();
}

QStringList FenkQtQuickOperatorState::dialogScreenNames() const
{
    QStringList names{QStringLiteral("Auto")};
    names.append(fenkDisplayLabels(fenkCurrentHardwareDisplays()));
    return names;
}

QVariantList FenkQtQuickOperatorState::dialogScreenRows() const
{
    return fenkDisplayRows(fenkCurrentHardwareDisplays());
}

int FenkQtQuickOperatorState::dialogScreenX() const
{
    return fenkSelectedDisplayAvailableGeometry(m_shell.dialogScreenIndex).left();
}

int FenkQtQuickOperatorState::dialogScreenY() const
{
    return fenkSelectedDisplayAvailableGeometry(m_shell.dialogScreenIndex).top();
}

int FenkQtQuickOperatorState::dialogScreenWidth() const
{
    const QRect geometry = fenkSelectedDisplayAvailableGeometry(m_shell.dialogScreenIndex);
    return geometry.right() - geometry.left() + 1;
}

int FenkQtQuickOperatorState::dialogScreenHeight() const
{
    const QRect geometry = fenkSelectedDisplayAvailableGeometry(m_shell.dialogScreenIndex);
    return geometry.bottom() - geometry.top() + 1;
}

void FenkQtQuickOperatorState::setDialogScreenIndex(int index)
{
    const int highest = static_cast<int>(QGuiApplication::screens().size()) - 1;
    if (index < -1) {
        if (m_shell.dialogScreenIndex == -1)
            return;
        m_shell.dialogScreenIndex = -1;
        m_status.status = QStringLiteral("Dialogs will open automatically");
    } else {
        const int clamped = std::min(index, highest);
        if (clamped == m_shell.dialogScreenIndex)
            return;
        m_shell.dialogScreenIndex = clamped;
        m_status.status = clamped == -1 ? QStringLiteral("Dialogs will open automatically")
                                        : QStringLiteral("Dialogs will open on monitor %1").arg(clamped + 1);
    }
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::showSettingsDialog()
{
    m_shell.settingsDialogVisible = true;
    m_status.status = QStringLiteral("Settings visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideSettingsDialog()
{
    m_shell.settingsDialogVisible = false;
    m_status.status = QStringLiteral("Settings hidden");
    emit changed();
}

void FenkQtQuickOperatorState::showAboutDialog()
{
    m_shell.aboutDialogVisible = true;
    m_status.status = QStringLiteral("About Fenk Karaoke visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideAboutDialog()
{
    m_shell.aboutDialogVisible = false;
    m_status.status = QStringLiteral("About Fenk Karaoke hidden");
    emit changed();
}

bool FenkQtQuickOperatorState::startupOpenWindowEnabled(const QString& key)
{
    return fenk::qtquick::startupOpenWindowEnabled(m_shell.startupOpenWindows, key);
}

void FenkQtQuickOperatorState::setStartupOpenWindow(const QString& key, bool enabled)
{
    if (!validStartupOpenWindowKey(key))
        return;
    if (m_shell.startupOpenWindows.value(key, false).toBool() == enabled)
        return;
    m_shell.startupOpenWindows.insert(key, enabled);
    m_status.status = enabled ? QStringLiteral("Startup window enabled") : QStringLiteral("Startup window disabled");
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::openStartupWindows()
{
    // While the profile choice is pending the windows wait; the flag stays
    // clear so that the call after the choice opens them.
    if (m_shell.startupWindowsOpened || m_profiles.startupProfileSelectionRequired)
        return;
    m_shell.startupWindowsOpened = true;
    for (const char* key : kStartupWindowOrder) {
        const QString name = QString::fromLatin1(key);
        if (!fenk::qtquick::startupOpenWindowEnabled(m_shell.startupOpenWindows, name))
            continue;
        if (name == QLatin1String("library"))
            showLibraryDialog();
        else if (name == QLatin1String("music"))
            showFillerDialog();
        else if (name == QLatin1String("soundboard"))
            showSoundboardDialog();
        else if (name == QLatin1String("profiles"))
            showProfilesDialog();
        else if (name == QLatin1String("remoteQueue"))
            showRemoteQueue();
        else if (name == QLatin1String("manageSingers"))
            showRemoteSingerManagement();
    }
}

void FenkQtQuickOperatorState::bringAllWindowsToFront()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        const Qt::WindowType type = window->type();
        if (!window->isVisible() || type == Qt::Popup || type == Qt::ToolTip)
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        window->raise();
    }
}

void FenkQtQuickOperatorState::toggleKaraokePanelMode()
{
    // Lyrics, then the equalizer, then the remote requests, then lyrics again.
    if (m_equalizer.equalizerVisible)
        showRemoteRequests();
    else if (m_remoteRequests.remoteRequestsVisible)
        showLyrics();
    else
        showEqualizer();
}

void FenkQtQuickOperatorState::setMainSingerColumnFraction(double value)
{
    // Not saved here: the interface persists the layout when the splitter is released.
    if (storeColumnFraction(m_shell.mainSingerColumnFraction, value))
        emit shellLayoutChanged();
}

void FenkQtQuickOperatorState::setMainQueueColumnFraction(double value)
{
    if (storeColumnFraction(m_shell.mainQueueColumnFraction, value))
        emit shellLayoutChanged();
}

void FenkQtQuickOperatorState::setKaraokePanelCollapsed(bool value)
{
    if (m_shell.karaokePanelCollapsed == value)
        return;
    m_shell.karaokePanelCollapsed = value;
    persistShellLayout();
    emit shellLayoutChanged();
}

void FenkQtQuickOperatorState::setFillerPanelCollapsed(bool value)
{
    const FenkFillerBooleanChange change = plannedFillerBooleanChange(m_shell.fillerPanelCollapsed, value);
    if (!change.changes)
        return;
    m_shell.fillerPanelCollapsed = change.value;
    persistShellLayout();
    emit shellLayoutChanged();
}

void FenkQtQuickOperatorState::setUtilityPanelCollapsed(bool value)
{
    if (m_shell.utilityPanelCollapsed == value)
        return;
    m_shell.utilityPanelCollapsed = value;
    persistShellLayout();
    emit shellLayoutChanged();
}

void FenkQtQuickOperatorState::resetShellLayout()
{
    m_shell.karaokePanelCollapsed = false;
    m_shell.fillerPanelCollapsed = false;
    m_shell.utilityPanelCollapsed = false;
    m_shell.mainSingerColumnFraction = 0.36;
    m_shell.mainQueueColumnFraction = 0.22;
    persistShellLayout();
    m_status.status = QStringLiteral("Reset app layout");
    emit shellLayoutChanged();
    emit changed();
}

} // namespace fenk::qtquick
