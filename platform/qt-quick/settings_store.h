#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>

class QSettings;

namespace fenk::qtquick {

// The conventions every settings group shares. The store is the
// application's default QSettings, constructed for one operation on the GUI
// thread and let go at its end; keys are "<key group>/<name>".

// JSON member readers of the portable loaders. None fails: a missing member,
// a member of another JSON type or a number that is not finite gives the
// fallback (`object` gives an empty object).
double number(const QJsonObject& object, const QString& name, double fallback);
// Saturates to the int range and rounds halves away from zero.
int integer(const QJsonObject& object, const QString& name, int fallback);
bool boolean(const QJsonObject& object, const QString& name, bool fallback);
QString string(const QJsonObject& object, const QString& name, const QString& fallback);
QJsonObject object(const QJsonObject& object, const QString& name);

// Writes `value` under `key` only when the store does not already hold it.
// A value read back from the INI file after a restart is text ("5", "true"),
// so the stored value is converted to the new value's type before the two
// are compared; a key that is missing always counts as different.
void setSettingValue(QSettings& settings, const QString& key, const QVariant& value);
// The same write, for callers outside the settings groups.
void fenkSetChangedSettingValue(QSettings& settings, const QString& key, const QVariant& value);

// Each trims blanks at both ends, compares case-sensitively and always
// returns one of its kept values.
QString fenkNormalizedCommandLabelMode(const QString& mode);        // "text", "icon", "both"
QString fenkNormalizedOperatorWindowOpenMode(const QString& mode);  // "fullscreen", "maximized"
QString fenkNormalizedSingerRotationInsertMode(const QString& mode); // "fair", "alwaysLast", "half"

// The singer states of the running event under "event/singerStates": a map
// from the singer id in base 10 to "Ready", "Away" or "Skipped". The loader
// drops ids that are not positive 32-bit numbers and other state names.
QHash<int, QString> fenkLoadSingerStateSettings(QSettings& settings);
void fenkSaveSingerStateSettings(QSettings& settings, const QHash<int, QString>& states);

} // namespace fenk::qtquick
