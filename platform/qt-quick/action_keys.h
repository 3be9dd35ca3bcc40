#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QSettings;

namespace fenk::qtquick {

// Keys of the top row that some keyboards send as media, launch or device
// keys instead of function keys. An alias lets such a key act as one of
// F1 to F12; its sequence text is the key's portable text with the
// modifiers held.

// The 40 action-row keys.
bool isActionRowKey(int key);
// Qt::Key_F1 to Qt::Key_F12.
bool isFunctionKeyCode(int key);
// The 41 texts that may be stored as alias keys: the bare action-row keys
// and "Keyboard Light On/Off". Exact, case-sensitive.
bool isPersistableActionKeySequence(const QString& sequence);
QStringList persistableActionKeySequences();
// The name the calibration prompt shows for a sequence.
QString actionKeyLabelForSequence(const QString& sequence);
// "F1" to "F12" for 0 to 11; empty for any other index.
QString actionKeyLearningTargetForIndex(int index);

// The group "actionKeyAliases": one entry per remembered alias, keyed by the
// sequence text percent-encoded (RFC 3986 unreserved characters stay), so
// blanks, parentheses and "/" cannot clash with the store's own syntax.
// Entries that are not persistable, do not parse or do not name F1 to F12
// are skipped both ways. GUI thread only.
QHash<QString, QString> fenkLoadActionKeyAliasSettings(QSettings& settings);
void fenkSaveActionKeyAliasSettings(QSettings& settings, const QHash<QString, QString>& aliases);

} // namespace fenk::qtquick
