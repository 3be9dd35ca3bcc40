#pragma once

#include "platform/qt-quick/operator_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fenk::qtquick::test {

// Keys and values for the default store, written in this order.
using Stored = std::vector<std::pair<const char*, QVariant>>;

// Empties the default store, then writes `values` and syncs.
inline void store(const Stored& values)
{
    QSettings settings;
    settings.clear();
    for (const auto& [key, value] : values)
        settings.setValue(QLatin1String(key), value);
    settings.sync();
}

// A portable section written as JSON text in a test.
inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The values of every natural type a settings group stores, written through
// the changed-only write; the same call in a second process must leave the
// file alone.
void writeTypedSettings(QSettings& settings, int number);

// The settings file of the default store and what it holds now.
struct StoreFile {
    QByteArray bytes;
    QDateTime modified;
    bool exists = false;
};
StoreFile storeFile();
QString storeFileName();

// Runs `save` once more on a fresh object of the default store, after the
// clock has moved on: true when the file kept its modification time, so
// the save wrote nothing.
bool saveAgainLeavesTheStore(const std::function<void(QSettings&)>& save);

// The filler group as lines "member=compact JSON value" in member order
// (sets sorted); with `portableOnly` only the members the portable document
// carries.
QStringList fillerSettingsLines(const FenkFillerSettingsState& state, bool portableOnly);

// The appearance group as lines "member=compact JSON value" in member order.
QStringList appearanceSettingsLines(const FenkAppearanceSettingsState& state);

// The audience group as lines "field=compact JSON value" in field order
// (ads in their JSON form); with `portableOnly` without the marquee text
// and the screen index, which the document does not carry.
QStringList audienceSettingsLines(const FenkAudienceSettingsState& state, bool portableOnly);

// Runs this test program again as a child that performs one named action
// (see settings_child.cpp) and returns its standard output, one line per
// value; `ok` says whether it ran and exited 0. The child reads the store
// of the running test (XDG_CONFIG_HOME) unless `environment` says otherwise.
QStringList runSettingsChild(const std::string& action, bool& ok,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                             const QStringList& wrapper = {});

// The child side: runs `action` and returns the process's exit code.
int settingsChildMain(const QString& action);

// A seam that counts the settings saves and loads handed to the recording
// controller (one per save and load of the whole store); it removes itself
// from the state when it goes.
class RecordingSeam : public FenkFeatureSeam {
public:
    explicit RecordingSeam(FenkQtQuickOperatorState& state);
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;
    QVariant invoke(std::string_view operation, const QVariantList& arguments) override;
    int saves = 0;
    qint64 lastSaveMs = -1; // msecs since the epoch

private:
    FenkQtQuickOperatorState& m_state;
};

} // namespace fenk::qtquick::test
