// The QML modules built into the program: the operator window with its
// widget kit, and the lyric display types. Static plugins are registered
// only when imported by name.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)
Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)
