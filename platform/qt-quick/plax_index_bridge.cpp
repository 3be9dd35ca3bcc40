#include "platform/qt-quick/plax_index_bridge.h"

#include "platform/qt-quick/session_trace.h"

#include "fenk_plax_index.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <array>

namespace fenk::qtquick {
namespace {

// current.txt is a short relative path; anything longer is not a pointer.
constexpr qint64 kPointerBytes = 4096;

FenkPlaxIndexDiagnostic threadDiagnostic()
{
    const ::FenkPlaxIndexDiagnostic d = fenk_plax_index_diagnostic();
    return {d.operation, d.stage, d.outcome, d.inspectedEntries, d.skippedEntries};
}

QJsonObject diagnosticDetails(const FenkPlaxIndexDiagnostic& d)
{
    return {
        {QStringLiteral("diagnosticOperation"), qint64(d.operation)},
        {QStringLiteral("diagnosticStage"), qint64(d.stage)},
        {QStringLiteral("diagnosticOutcome"), qint64(d.outcome)},
        {QStringLiteral("inspectedEntries"), qint64(d.inspectedEntries)},
        {QStringLiteral("skippedEntries"), qint64(d.skippedEntries)},
    };
}

// The generation directory the root's pointer names now, or empty. Only the
// reuse test reads it; the library resolves the pointer itself on open.
QString expectedGeneration(const QString& root)
{
    QFile file(QDir(root).filePath(QStringLiteral("current.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > kPointerBytes)
        return {};
    const QByteArray bytes = file.read(kPointerBytes + 1);
    if (bytes.size() > kPointerBytes)
        return {};
    const QString pointer = QString::fromUtf8(bytes).trimmed();
    if (pointer.isEmpty() || pointer.contains(QLatin1String("..")))
        return {};
    return QDir(root).filePath(pointer);
}

void appendPlaxIndexResult(const FenkPlaxIndexResult* result, void* user)
{
    auto* rows = static_cast<QList<FenkPlaxIndexRow>*>(user);
    if (!result || !rows)
        return;
    const auto text = [](const char* s) { return s ? QString::fromUtf8(s) : QString(); };
    rows->append(FenkPlaxIndexRow{result->ordinal, text(result->mediaPath), text(result->cdgPath),
                                  text(result->artist), text(result->title), text(result->provider)});
}

} // namespace

FenkPlaxIndexBridge::~FenkPlaxIndexBridge()
{
    close();
}

void FenkPlaxIndexBridge::close()
{
    if (m_index)
        fenk_plax_index_close(m_index);
    m_index = nullptr;
    m_root.clear();
    m_generation.clear();
    m_anomalyTraced = false;
    m_lastDiagnostic = {};
}

bool FenkPlaxIndexBridge::load(const QString& indexRoot)
{
    const QString root = indexRoot.trimmed();
    if (root.isEmpty()) {
        close();
        return false;
    }
    if (m_index && root == m_root) {
        const QString expected = expectedGeneration(root);
        if (!expected.isEmpty() && expected == m_generation)
            return true;
    }

    SessionIoTrace span(QStringLiteral("index.generation.open"));
    FenkPlaxIndex* opened = fenk_plax_index_open(root.toUtf8().constData());
    const FenkPlaxIndexDiagnostic diagnostic = threadDiagnostic();
    m_lastDiagnostic = diagnostic;
    QJsonObject details = diagnosticDetails(diagnostic);
    details.insert(QStringLiteral("previousHandleRetained"), !opened && m_index);
    details.insert(QStringLiteral("reservedIndexBytes"), qint64(fenk_plax_index_memory_bytes()));
    span.finish(opened ? QStringLiteral("ok") : QStringLiteral("rejected"), details);
    if (!opened)
        return false;

    // The old handle goes only now, so a reader never sees no index at all.
    close();
    m_index = opened;
    m_lastDiagnostic = diagnostic;
    m_root = root;
    const char* generation = fenk_plax_index_generation(opened);
    m_generation = generation ? QString::fromUtf8(generation) : QString();
    return true;
}

FenkPlaxIndexSearchResult FenkPlaxIndexBridge::search(const QString& query, int distance, int rowLimit)
{
    FenkPlaxIndexSearchResult result;
    if (!m_index)
        return result;

    const QByteArray utf8 = query.toUtf8();
    const bool refused = rowLimit < 1 || std::size_t(rowLimit) > fenk_plax_index_result_limit()
        || std::size_t(query.size()) > fenk_plax_index_query_limit() || query.contains(QChar(u'\0'))
        || std::size_t(utf8.size()) > fenk_plax_index_query_limit();
    int delivered = -1;
    if (refused) {
        m_lastDiagnostic = {2, 1, 5, 0, 0};
        result.outcome = FenkPlaxIndexSearchOutcome::Refused;
    } else {
        result.rows.reserve(rowLimit);
        delivered = fenk_plax_index_search(m_index, utf8.constData(), std::uint32_t(std::max(distance, 0)),
                                           std::size_t(rowLimit), appendPlaxIndexResult, &result.rows);
        m_lastDiagnostic = threadDiagnostic();
        result.outcome = delivered < 0 ? FenkPlaxIndexSearchOutcome::Failed : FenkPlaxIndexSearchOutcome::Searched;
    }

    if ((delivered < 0 || m_lastDiagnostic.skippedEntries != 0) && !m_anomalyTraced) {
        m_anomalyTraced = true;
        QJsonObject details = diagnosticDetails(m_lastDiagnostic);
        details.insert(QStringLiteral("returnedRows"), delivered);
        recordSessionTrace(QStringLiteral("index.search.anomaly"), details);
    }
    if (delivered < 0)
        result.rows.clear();
    return result;
}

QString FenkPlaxIndexBridge::readProvider(const QString& mediaPath)
{
    std::array<char, 4> buffer{};
    const int read = fenk_plax_read_provider(mediaPath.toUtf8().constData(), buffer.data(), buffer.size());
    if (read == 1)
        return QString::fromLatin1(buffer.data(), qsizetype(qstrnlen(buffer.data(), buffer.size())));
    if (read == 0)
        return {};
    return QLatin1String("");
}

} // namespace fenk::qtquick
