#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QWindow>

// Test-only stand-in for the operator state's appearance surface: the
// palette values, the chrome settings and the colour operations that the
// widget kit reads, every value writable so that a test can set the look it
// needs. Presets come from the test document named by FENK_QML_TEST_PRESETS.
// GUI thread only.
class TestOperatorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themePreset MEMBER m_themePreset NOTIFY appearanceChanged)
    Q_PROPERTY(QString themeBasePreset MEMBER m_themeBasePreset NOTIFY appearanceChanged)
    Q_PROPERTY(QString appearanceMode MEMBER m_appearanceMode NOTIFY appearanceChanged)
    Q_PROPERTY(QString animationMode MEMBER m_animationMode NOTIFY appearanceChanged)
    Q_PROPERTY(QString accentColor MEMBER m_accentColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString canvasColor MEMBER m_canvasColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString sunkenSurfaceColor MEMBER m_sunkenSurfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString surfaceColor MEMBER m_surfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString raisedColor MEMBER m_raisedColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString selectionColor MEMBER m_selectionColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString borderColor MEMBER m_borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString textPrimaryColor MEMBER m_textPrimaryColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString textSecondaryColor MEMBER m_textSecondaryColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromeTrim MEMBER m_chromeTrim NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromeTrimColor READ chromeTrimColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromeTexture MEMBER m_chromeTexture NOTIFY appearanceChanged)
    Q_PROPERTY(double chromeThickness MEMBER m_chromeThickness NOTIFY appearanceChanged)
    Q_PROPERTY(double chromeShading MEMBER m_chromeShading NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap themeEffects MEMBER m_themeEffects NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap themeComponentMetrics MEMBER m_themeComponentMetrics NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap customSkinColors MEMBER m_customSkinColors NOTIFY appearanceChanged)
    Q_PROPERTY(int applicationFontSize MEMBER m_applicationFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int interfaceControlHeight MEMBER m_interfaceControlHeight NOTIFY appearanceChanged)
    Q_PROPERTY(QString commandLabelMode MEMBER m_commandLabelMode NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap statusColors MEMBER m_statusColors NOTIFY appearanceChanged)
    // The toast channel, as the operator state offers it.
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(int toastSerial READ toastSerial NOTIFY toastChanged)
    // The window that has the keyboard focus, followed from the application.
    Q_PROPERTY(QObject* focusedWindow READ focusedWindow NOTIFY focusedWindowChanged)
    // The monitor area chosen for dialogs, and one dialog's visibility flag.
    Q_PROPERTY(int dialogScreenX MEMBER m_dialogScreenX NOTIFY dialogScreenChanged)
    Q_PROPERTY(int dialogScreenY MEMBER m_dialogScreenY NOTIFY dialogScreenChanged)
    Q_PROPERTY(int dialogScreenWidth MEMBER m_dialogScreenWidth NOTIFY dialogScreenChanged)
    Q_PROPERTY(int dialogScreenHeight MEMBER m_dialogScreenHeight NOTIFY dialogScreenChanged)
    Q_PROPERTY(bool testDialogVisible MEMBER m_testDialogVisible NOTIFY testDialogChanged)
    // How often the controls asked for the pending settings to be saved.
    Q_PROPERTY(int flushCount READ flushCount NOTIFY flushCountChanged)

public:
    explicit TestOperatorState(QObject* parent = nullptr);

    QString chromeTrimColor() const;

    // Selects a preset the way choosing it in the appearance editor does:
    // palette from the preset's skin ("darkSkin" in the dark mode when the
    // preset has one), chrome texture, trim, thickness and shading from its
    // "chrome" map, overrides and metrics emptied.
    Q_INVOKABLE void applyPreset(const QString& id, const QString& mode = QStringLiteral("light"));

    Q_INVOKABLE double contrastRatio(const QString& foreground, const QString& background) const;
    Q_INVOKABLE QString contrastColor(const QString& preferred, const QString& background,
                                      double minimum = 4.55) const;
    Q_INVOKABLE QString surfaceTextColor(const QString& background) const;
    Q_INVOKABLE QString themeTextColor(const QString& preferred) const;
    Q_INVOKABLE QVariantMap themeDefinitionFor(const QString& id) const;

    QString toastMessage() const { return m_toastMessage; }
    int toastSerial() const { return m_toastSerial; }
    Q_INVOKABLE void showToast(const QString& text);

    QObject* focusedWindow() const { return m_focusedWindow; }

    Q_INVOKABLE void hideTestDialog();

    // A changed setting waits for the debounce (far longer than any test)
    // before it reaches the settings file; a flush writes it at once.
    Q_INVOKABLE void scheduleSettingSave(const QString& key, const QVariant& value);
    Q_INVOKABLE void flushControlSettings();
    int flushCount() const { return m_flushCount; }

signals:
    void appearanceChanged();
    void toastChanged();
    void focusedWindowChanged();
    void dialogScreenChanged();
    void testDialogChanged();
    void flushCountChanged();

private:
    QVariantMap m_presets;
    QString m_themePreset;
    QString m_themeBasePreset;
    QString m_appearanceMode;
    QString m_animationMode;
    QString m_accentColor;
    QString m_canvasColor;
    QString m_sunkenSurfaceColor;
    QString m_surfaceColor;
    QString m_raisedColor;
    QString m_selectionColor;
    QString m_borderColor;
    QString m_textPrimaryColor;
    QString m_textSecondaryColor;
    QString m_chromeTrim;
    QString m_chromeTexture;
    double m_chromeThickness = 1.0;
    double m_chromeShading = 0.35;
    QVariantMap m_themeEffects;
    QVariantMap m_themeComponentMetrics;
    QVariantMap m_customSkinColors;
    int m_applicationFontSize = 15;
    int m_interfaceControlHeight = 32;
    QString m_commandLabelMode;
    QVariantMap m_statusColors;
    QString m_toastMessage;
    int m_toastSerial = 0;
    QPointer<QWindow> m_focusedWindow;
    int m_dialogScreenX = 0;
    int m_dialogScreenY = 0;
    int m_dialogScreenWidth = 1920;
    int m_dialogScreenHeight = 1080;
    bool m_testDialogVisible = false;
    QTimer m_saveTimer;
    QString m_pendingKey;
    QVariant m_pendingValue;
    int m_flushCount = 0;

    void savePending();
};
