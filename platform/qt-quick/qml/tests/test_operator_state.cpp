#include "test_operator_state.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

double linearChannel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color)
{
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

double ratioOf(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor mixed(const QColor& from, const QColor& toward, double amount)
{
    const auto channel = [amount](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * amount));
    };
    return QColor(channel(from.red(), toward.red()), channel(from.green(), toward.green()),
                  channel(from.blue(), toward.blue()));
}

QString lowerHex(const QColor& color)
{
    return color.name(QColor::HexRgb).toLower();
}

QString text(const char* value)
{
    return QString::fromLatin1(value);
}

} // namespace

TestOperatorState::TestOperatorState(QObject* parent)
    : QObject(parent)
{
    QFile file(QString::fromUtf8(FENK_QML_TEST_PRESETS));
    if (file.open(QIODevice::ReadOnly))
        m_presets = QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
    m_animationMode = text("subtle");
    m_commandLabelMode = text("both");
    applyPreset(text("default"));
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(600000);
    connect(&m_saveTimer, &QTimer::timeout, this, &TestOperatorState::savePending);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_focusedWindow = QGuiApplication::focusWindow();
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            m_focusedWindow = window;
            emit focusedWindowChanged();
        });
    }
}

void TestOperatorState::showToast(const QString& message)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return;
    m_toastMessage = trimmed;
    ++m_toastSerial;
    emit toastChanged();
}

void TestOperatorState::hideTestDialog()
{
    m_testDialogVisible = false;
    emit testDialogChanged();
}

void TestOperatorState::scheduleSettingSave(const QString& key, const QVariant& value)
{
    m_pendingKey = key;
    m_pendingValue = value;
    m_saveTimer.start();
}

void TestOperatorState::flushControlSettings()
{
    ++m_flushCount;
    emit flushCountChanged();
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        savePending();
    }
}

void TestOperatorState::savePending()
{
    QSettings settings;
    settings.setValue(m_pendingKey, m_pendingValue);
    settings.sync();
}

QString TestOperatorState::chromeTrimColor() const
{
    static const struct {
        const char* trim;
        const char* color;
    } kTrimColors[] = {
        {"chrome", "#B8C2CC"}, {"cream", "#F0E3C2"}, {"gold", "#D4A72C"}, {"turquoise", "#2EC4B6"}, {"cherry", "#C84A62"},
    };
    for (const auto& entry : kTrimColors) {
        if (m_chromeTrim == QLatin1String(entry.trim))
            return QString::fromLatin1(entry.color);
    }
    return m_accentColor;
}

void TestOperatorState::applyPreset(const QString& id, const QString& mode)
{
    const QVariantMap definition = themeDefinitionFor(id);
    const QVariantMap darkSkin = definition.value(text("darkSkin")).toMap();
    const QVariantMap skin = mode == QLatin1String("dark") && !darkSkin.isEmpty()
                                 ? darkSkin
                                 : definition.value(text("skin")).toMap();
    const QVariantMap chrome = definition.value(text("chrome")).toMap();
    const auto role = [&skin](const char* name, const char* fallback) {
        return skin.value(text(name), text(fallback)).toString();
    };
    m_themePreset = id;
    m_themeBasePreset = id;
    m_appearanceMode = mode;
    m_accentColor = role("accent", "#3A8DDE");
    m_canvasColor = role("canvas", "#15171B");
    m_surfaceColor = role("surface", "#1B1D22");
    m_raisedColor = role("raised", "#23262D");
    m_selectionColor = role("selectionSurface", "#252D3A");
    m_borderColor = role("border", "#363B44");
    m_textPrimaryColor = role("textPrimary", "#F4F5F7");
    m_textSecondaryColor = role("textSecondary", "#AEB5BF");
    const bool lightCanvas = mode == QLatin1String("light") ||
                             (mode != QLatin1String("dark") && relativeLuminance(QColor(m_canvasColor)) >= 0.179);
    m_sunkenSurfaceColor = mixed(QColor(m_canvasColor), lightCanvas ? Qt::black : Qt::white, 0.18).name().toUpper();
    m_chromeTexture = chrome.value(text("texture"), text("automatic")).toString();
    m_chromeTrim = chrome.value(text("trim"), text("automatic")).toString();
    m_chromeThickness = chrome.value(text("thickness"), 1.0).toDouble();
    m_chromeShading = chrome.value(text("shading"), 0.35).toDouble();
    m_themeEffects.clear();
    m_themeComponentMetrics.clear();
    m_customSkinColors = skin;
    emit appearanceChanged();
}

double TestOperatorState::contrastRatio(const QString& foreground, const QString& background) const
{
    return ratioOf(QColor(foreground), QColor(background));
}

QString TestOperatorState::contrastColor(const QString& preferred, const QString& background, double minimum) const
{
    const double wanted = std::clamp(minimum, 1.0, 21.0);
    const QColor start(preferred);
    const QColor against(background);
    double best = ratioOf(start, against);
    if (best >= wanted)
        return lowerHex(start);
    QColor bestColor = start;
    for (int step = 1; step <= 100; ++step) {
        for (const QColor& target : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor candidate = mixed(start, target, step / 100.0);
            const double ratio = ratioOf(candidate, against);
            if (ratio >= wanted)
                return lowerHex(candidate);
            if (ratio > best) {
                best = ratio;
                bestColor = candidate;
            }
        }
    }
    return lowerHex(bestColor);
}

QString TestOperatorState::surfaceTextColor(const QString& background) const
{
    const QColor against(background);
    return ratioOf(Qt::white, against) > ratioOf(Qt::black, against) ? text("#FFFFFF") : text("#000000");
}

QString TestOperatorState::themeTextColor(const QString& preferred) const
{
    const QColor surfaces[] = {QColor(m_canvasColor), QColor(m_surfaceColor), QColor(m_raisedColor),
                               QColor(m_selectionColor)};
    const auto worst = [&surfaces](const QColor& color) {
        double lowest = 21.0;
        for (const QColor& surface : surfaces)
            lowest = std::min(lowest, ratioOf(color, surface));
        return lowest;
    };
    const QColor start(preferred);
    double best = worst(start);
    if (best >= 5.15)
        return lowerHex(start);
    QColor bestColor = start;
    for (int step = 1; step <= 100; ++step) {
        for (const QColor& target : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor candidate = mixed(start, target, step / 100.0);
            const double ratio = worst(candidate);
            if (ratio >= 5.15)
                return lowerHex(candidate);
            if (ratio > best) {
                best = ratio;
                bestColor = candidate;
            }
        }
    }
    return lowerHex(bestColor);
}

QVariantMap TestOperatorState::themeDefinitionFor(const QString& id) const
{
    if (m_presets.contains(id))
        return m_presets.value(id).toMap();
    return m_presets.value(text("default")).toMap();
}
