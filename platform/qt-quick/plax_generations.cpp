#include "platform/qt-quick/plax_generations.h"

#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

#include "fenk_plax_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace fenk::qtquick {
namespace {

constexpr qint64 kPointerReadBytes = 4097;
constexpr qint64 kManifestBytes = 1048576;
// Longest index root handed to the library; longer is not a path it accepts.
constexpr qsizetype kRootLimit = 32768;
constexpr double kTargetCount = 47;
constexpr double kReasonCount = 10;

// When the path exists its canonical form (links resolved), else its
// absolute form; either one cleaned. Folders compare by exact equality of this.
QString normalizedExistingDirectory(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

bool isCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number >= 0 && number == std::floor(number);
}

QString currentPointer(const QString& indexRoot)
{
    QFile file(QDir(indexRoot).filePath(QStringLiteral("current.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray bytes = file.read(kPointerReadBytes);
    if (bytes.size() >= kPointerReadBytes || file.error() != QFileDevice::NoError)
        return {};
    return QString::fromUtf8(bytes).trimmed();
}

bool generationMatchesMediaRoot(const QJsonObject& manifest, const QString& mediaRoot)
{
    const QString wanted = normalizedExistingDirectory(mediaRoot);
    const QJsonValue roots = manifest.value(QLatin1String("mediaRoots"));
    if (roots.isArray() && !roots.toArray().isEmpty()) {
        for (const QJsonValue& root : roots.toArray()) {
            if (normalizedExistingDirectory(root.toString()) == wanted)
                return true;
        }
        return false;
    }
    return normalizedExistingDirectory(manifest.value(QLatin1String("mediaRoot")).toString()) == wanted;
}

} // namespace

int loadMatchingPlaxGeneration(fenk_core* core, const QString& indexRoot, const QString& mediaRoot)
{
    if (!core || indexRoot.isEmpty() || mediaRoot.isEmpty())
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^generations/[0-9]+$"));
    const QString pointer = currentPointer(indexRoot);
    if (pointer.isEmpty() || pointer.contains(QLatin1String("..")) || !pattern.match(pointer).hasMatch())
        return 0;
    const QDir generation(QDir(indexRoot).filePath(pointer));
    if (!QFileInfo::exists(generation.filePath(QStringLiteral("keys.fst")))
        || !QFileInfo::exists(generation.filePath(QStringLiteral("tracks.tsv"))))
        return 0;
    if (!plaxGenerationUsesCurrentCompanionPolicy(generation.path()))
        return 0;
    QFile manifestFile(generation.filePath(QStringLiteral("manifest.json")));
    if (!manifestFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = manifestFile.read(kManifestBytes + 1);
    if (bytes.size() > kManifestBytes || manifestFile.error() != QFileDevice::NoError)
        return 0;
    if (!generationMatchesMediaRoot(QJsonDocument::fromJson(bytes).object(), mediaRoot))
        return 0;

    SessionIoTrace span(QStringLiteral("index.tracks.import"));
    const int imported = fenk_load_plax_index_tracks(core, generation.path().toUtf8().constData());
    const QJsonObject report = QJsonDocument::fromJson(QByteArray(fenk_last_index_diagnostics_json(core))).object();
    QJsonObject details = primitiveDiagnosticTraceDetails({{QStringLiteral("primitiveDiagnostics"), report}});
    details.insert(QStringLiteral("imported"), imported);
    const char* error = fenk_last_error(core);
    span.finish(error && *error ? QStringLiteral("failed") : QStringLiteral("ok"), details);
    return imported;
}

bool prunePlaxIndexGenerations(const QString& indexRoot)
{
    SessionIoTrace span(QStringLiteral("index.generations.prune"));
    const QByteArray root = indexRoot.toUtf8();
    if (indexRoot.size() > kRootLimit || indexRoot.contains(QChar(u'\0')) || root.size() > kRootLimit) {
        span.finish(QStringLiteral("rejected"), {});
        return false;
    }
    const int status = fenk_plax_index_prune(root.constData());
    span.finish(status == 0 ? QStringLiteral("ok") : QStringLiteral("deferred"), {{QStringLiteral("status"), status}});
    return status == 0;
}

QJsonObject primitiveDiagnosticTraceDetails(const QJsonObject& report)
{
    const QJsonObject diagnostics = report.value(QLatin1String("primitiveDiagnostics")).toObject();
    QJsonObject details;
    for (const char* name : {"rejected", "target", "reason", "offset", "length", "expected", "actual", "record"}) {
        const QJsonValue value = diagnostics.value(QLatin1String(name));
        if (!isCount(value))
            return {};
        details.insert(QLatin1String(name), value);
    }
    const double target = details.value(QLatin1String("target")).toDouble();
    const double reason = details.value(QLatin1String("reason")).toDouble();
    if (details.value(QLatin1String("rejected")).toDouble() == 0)
        return {};
    if (target < 1 || target > kTargetCount || reason < 1 || reason > kReasonCount)
        return {};
    const QJsonValue byTarget = diagnostics.value(QLatin1String("byTarget"));
    if (!byTarget.isArray())
        return {};
    const QJsonArray counts = byTarget.toArray();
    const qsizetype size = counts.size();
    if (!(size == 10 || (size >= 30 && size <= 47)) || double(size) < target)
        return {};
    for (const QJsonValue& count : counts) {
        if (!isCount(count))
            return {};
    }
    details.insert(QStringLiteral("byTarget"), counts);
    return details;
}

} // namespace fenk::qtquick
