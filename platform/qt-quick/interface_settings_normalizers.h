#pragma once

#include <QString>

namespace fenk::qtquick {

// The clamps the audience, appearance and shell settings share. Pure; any thread.

// The colour trimmed and upper-cased when the trimmed text is "#" and six
// hexadecimal digits; otherwise the fallback upper-cased (the fallback itself
// is neither trimmed nor checked).
QString normalizedHexColor(const QString& color, const QString& fallback);

int normalizedInterfaceControlFontSize(int value); // 10..32
int normalizedInterfaceControlHeight(int value);   // 24..72
// 0.75..2.0; a value that is not finite gives 1.2.
double normalizedInterfaceControlWidthScale(double value);

} // namespace fenk::qtquick
