#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <span>

class QSettings;

namespace fenk::qtquick {

// One keyboard action of the operator interface, in display order. A key
// sequence is always exchanged as its portable text; empty means unassigned.
struct FenkHotkeyCatalogueEntry {
    const char* id;
    const char* title;
    const char* scope;
    const char* detail;
    const char* hotbarLabel; // nullptr: the hotbar shows the title
};

// The 45 actions in display order.
std::span<const FenkHotkeyCatalogueEntry> hotkeyCatalogue();
// A new table of the 45 default assignments.
QHash<QString, QString> defaultHotkeys();
// The 12 actions of the function row, F1 to F12 by default.
QStringList functionKeyOrder();
// `replacement` when `stored` is the default an earlier layout gave the
// action, otherwise `stored`. The DJ-profile code applies it to the
// hotkeys a profile carries.
QString migratedFunctionKeySequence(const QString& actionId, const QString& stored, const QString& replacement);

// True for "F1" to "F12" exactly.
bool isFunctionKeyText(const QString& text);
// The portable text parsed; empty when the text names a key Qt does not know.
QKeySequence parsedPortableKeySequence(const QString& text);

// The shortcuts dialog's rows ("id", "title", "scope", "detail", "sequence")
// in catalogue order, and the hotbar's rows ("id", "key", "label", "title")
// of every action on a bare function key, by key number.
QVariantList hotkeyRowsFor(const QHash<QString, QString>& hotkeys);
QVariantList functionKeyHotbarRowsFor(const QHash<QString, QString>& hotkeys);

// What an edit of one assignment does. `apply` false with an empty status:
// nothing happens and nothing is said.
struct FenkHotkeyAssignmentPlan {
    bool apply = false;
    QString sequence;
    QString status;
};
FenkHotkeyAssignmentPlan plannedHotkeyAssignment(const QHash<QString, QString>& hotkeys, const QString& actionId,
                                                 const QString& sequence);

// The layout of the stored assignments. A store of an earlier layout (no
// version key) has its known collisions and former defaults repaired once
// on load; from then on the operator's assignments load as stored.
inline constexpr int kFenkHotkeyLayoutVersion = 1;

// Reads "shortcuts/<id>" for every id of `defaults`; a text that does not
// parse gives the default. GUI thread only.
QHash<QString, QString> fenkLoadHotkeySettings(QSettings& settings, const QHash<QString, QString>& defaults);
// Writes every assignment that the store does not hold yet, and the layout version.
void fenkSaveHotkeySettings(QSettings& settings, const QHash<QString, QString>& hotkeys);

} // namespace fenk::qtquick
