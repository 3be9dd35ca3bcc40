#include "platform/qt-quick/interface_settings_normalizers.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString normalizedHexColor(const QString& color, const QString& fallback)
{
    const QString trimmed = color.trimmed();
    if (trimmed.size() != 7 || trimmed.at(0) != QLatin1Char('#'))
        return fallback.toUpper();
    for (qsizetype i = 1; i < trimmed.size(); ++i) {
        if (!isHexDigit(trimmed.at(i)))
            return fallback.toUpper();
    }
    return trimmed.toUpper();
}

int normalizedInterfaceControlFontSize(int value)
{
    return std::clamp(value, 10, 32);
}

int normalizedInterfaceControlHeight(int value)
{
    return std::clamp(value, 24, 72);
}

double normalizedInterfaceControlWidthScale(double value)
{
    if (!std::isfinite(value))
        return 1.2;
    return std::clamp(value, 0.75, 2.0);
}

} // namespace fenk::qtquick
