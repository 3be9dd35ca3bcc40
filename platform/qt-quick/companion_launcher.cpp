#include "platform/qt-quick/companion_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace fenk::qtquick {
namespace {

struct Companion {
    const char* displayName;
    const char* fileName;
};

const Companion kCompanions[] = {
    {"Fenk Resonel", "fenk-resonel"},
    {"Fenk Tremmel", "fenk-tremmel"},
};

void report(QString* message, const QString& text)
{
    if (message != nullptr)
        *message = text;
}

} // namespace

bool launchCompanion(CompanionApp companion, QString* message)
{
    const Companion& chosen = kCompanions[static_cast<int>(companion)];
    const QString displayName = QString::fromLatin1(chosen.displayName);
    const QStringList candidates = {QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(chosen.fileName))};
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!info.isFile() || !info.isExecutable())
            continue;
        const bool started = QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
        report(message, (started ? QStringLiteral("Launched %1.") : QStringLiteral("Could not launch %1.")).arg(displayName));
        return started;
    }
    report(message,
           QStringLiteral("%1 is not available. Install the full Fenk package with its companion apps.").arg(displayName));
    return false;
}

} // namespace fenk::qtquick
