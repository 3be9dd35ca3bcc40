#include "platform/qt-quick/recovery_writer.h"

#include "core/documents/document_operations.h"
#include "core/primitives/extended_admission.h"
#include "core/primitives/file_handles.h"
#include "platform/qt-quick/session_trace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaObject>
#include <QObject>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fenk::qtquick {
namespace {

const char* const kFolderNotCreated = "Could not create the event recovery folder";
const char* const kOwnedByAnotherProcess = "Another Fenk process owns this event; close it before editing or saving";
const char* const kLockFailed = "Could not lock event recovery; the event is protected from writes";
const char* const kDidNotValidate = "Event recovery snapshot did not validate";
const char* const kTooLarge = "Event recovery snapshot is too large";
const char* const kNewerSchema = "Saved event uses a newer recovery schema and is protected";
const char* const kEmptyBytes = "snapshot is empty";
const char* const kTooManyBytes = "snapshot is too large";
const char* const kNoFolder = "could not create recovery folder";

// Caps of a document's lists, tested before anything else is read, so a
// hostile file costs no more than counting.
constexpr qsizetype kMaxSingers = 10000;
constexpr qsizetype kMaxListEntries = 100000;
// Partner and archive member names, one by one and all together: bounds what
// a snapshot can make the writer thread build before any JSON exists.
constexpr std::size_t kMaxNameBytes = 1024;
constexpr std::uint64_t kMaxTotalNameBytes = 33554432;
constexpr std::uint32_t kMaxArchiveMemberBytes = 536870912;
constexpr int kPartnerSlots = 4;
constexpr int kProviderUnits = 3;

qint64 maxRecoveryBytes()
{
    return fenk_settings_max_recovery_bytes();
}

QString text(const char* utf8)
{
    return utf8 == nullptr ? QString() : QString::fromUtf8(utf8);
}

std::uint64_t utf8Bytes(const QString& value)
{
    return std::uint64_t(value.toUtf8().size());
}

bool endsInZip(const QString& path)
{
    return path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// The getters of one entry's partners and archive members, whichever list
// the entry belongs to.
struct EntryReaders {
    std::function<int(int slot, fenk_event_person*)> partner;
    std::function<int(int member, fenk_event_archive_member*)> archiveMember;
};

EntryReaders queueReaders(const fenk_event_snapshot* s, int index)
{
    return {[s, index](int slot, fenk_event_person* p) { return fenk_event_snapshot_queue_partner(s, index, slot, p); },
            [s, index](int member, fenk_event_archive_member* m) { return fenk_event_snapshot_queue_archive_member(s, index, member, m); }};
}

EntryReaders historyReaders(const fenk_event_snapshot* s, int index)
{
    return {[s, index](int slot, fenk_event_person* p) { return fenk_event_snapshot_history_partner(s, index, slot, p); },
            [s, index](int member, fenk_event_archive_member* m) { return fenk_event_snapshot_history_archive_member(s, index, member, m); }};
}

EntryReaders currentReaders(const fenk_event_snapshot* s)
{
    return {[s](int slot, fenk_event_person* p) { return fenk_event_snapshot_current_partner(s, slot, p); },
            [s](int member, fenk_event_archive_member* m) { return fenk_event_snapshot_current_archive_member(s, member, m); }};
}

class NameBudget {
public:
    // False once a name is missing, empty, over 1,024 bytes, or takes the
    // total over its cap.
    bool take(const char* name)
    {
        if (name == nullptr)
            return false;
        const std::size_t length = ::strnlen(name, kMaxNameBytes + 1);
        if (length < 1 || length > kMaxNameBytes)
            return false;
        m_total += length;
        return m_total <= kMaxTotalNameBytes;
    }

private:
    std::uint64_t m_total = 0;
};

bool entryNamesFit(const EntryReaders& readers, NameBudget& budget)
{
    for (int slot = 0; slot < kPartnerSlots; ++slot) {
        fenk_event_person person{};
        if (readers.partner(slot, &person) != 0 && !budget.take(person.name))
            return false;
    }
    for (int member = 0; member < 2; ++member) {
        fenk_event_archive_member record{};
        if (readers.archiveMember(member, &record) != 0 && (!budget.take(record.name) || record.bytes > kMaxArchiveMemberBytes))
            return false;
    }
    return true;
}

bool snapshotNamesFit(const fenk_event_snapshot* s)
{
    NameBudget budget;
    const int queue = fenk_event_snapshot_queue_count(s);
    for (int i = 0; i < queue; ++i) {
        if (!entryNamesFit(queueReaders(s, i), budget))
            return false;
    }
    const int history = fenk_event_snapshot_history_count(s);
    for (int i = 0; i < history; ++i) {
        if (!entryNamesFit(historyReaders(s, i), budget))
            return false;
    }
    return entryNamesFit(currentReaders(s), budget);
}

void insertSongMembers(QJsonObject& object, const fenk_event_song& song)
{
    object.insert(QStringLiteral("songId"), song.songId);
    object.insert(QStringLiteral("title"), text(song.title));
    object.insert(QStringLiteral("artist"), text(song.artist));
    object.insert(QStringLiteral("path"), text(song.path));
    object.insert(QStringLiteral("karaokeProvider"), text(song.karaokeProvider));
    object.insert(QStringLiteral("cdgPath"), text(song.cdgPath));
}

QJsonObject archiveMembersOf(const EntryReaders& readers)
{
    QJsonObject members;
    const std::array<QString, 2> keys{QStringLiteral("audio"), QStringLiteral("graphics")};
    for (int member = 0; member < 2; ++member) {
        fenk_event_archive_member record{};
        if (readers.archiveMember(member, &record) == 0)
            continue;
        members.insert(keys[std::size_t(member)], QJsonObject{{QStringLiteral("name"), text(record.name)},
                                                              {QStringLiteral("crc32"), double(record.crc32)},
                                                              {QStringLiteral("bytes"), double(record.bytes)}});
    }
    return members;
}

QJsonArray partnersOf(const EntryReaders& readers)
{
    QJsonArray partners;
    for (int slot = 0; slot < kPartnerSlots; ++slot) {
        fenk_event_person person{};
        if (readers.partner(slot, &person) != 0)
            partners.append(QJsonObject{{QStringLiteral("singerId"), person.id}, {QStringLiteral("singer"), text(person.name)}});
    }
    return partners;
}

void insertIdentity(QJsonObject& object, const EntryReaders& readers)
{
    const QJsonObject members = archiveMembersOf(readers);
    if (!members.isEmpty())
        object.insert(QStringLiteral("archiveMembers"), members);
    const QJsonArray partners = partnersOf(readers);
    if (!partners.isEmpty())
        object.insert(QStringLiteral("partners"), partners);
}

// One member of an archive identity as the core's admission reads it; the
// name's bytes live in `nameBytes`.
core::ArchiveMemberFact archiveMemberFact(const QJsonValue& value, QByteArray& nameBytes)
{
    const QJsonObject member = value.toObject();
    const QJsonValue name = member.value(QStringLiteral("name"));
    const QJsonValue crc32 = member.value(QStringLiteral("crc32"));
    const QJsonValue bytes = member.value(QStringLiteral("bytes"));
    nameBytes = name.toString().toUtf8();
    core::ArchiveMemberFact fact;
    fact.name = std::string_view(nameBytes.constData(), std::size_t(nameBytes.size()));
    fact.crc32 = crc32.toDouble(-1);
    fact.bytes = bytes.toDouble(-1);
    // The member's own shape; without it the member is refused.
    fact.hasCrc32 = value.isObject() && member.size() == 3 && name.isString() && crc32.isDouble() && bytes.isDouble();
    return fact;
}

bool archiveMembersAreValid(const QJsonValue& value)
{
    const QJsonObject members = value.toObject();
    QByteArray audioName;
    QByteArray graphicsName;
    const core::ArchiveMemberFact audio = archiveMemberFact(members.value(QStringLiteral("audio")), audioName);
    const core::ArchiveMemberFact graphics = archiveMemberFact(members.value(QStringLiteral("graphics")), graphicsName);
    return core::admitArchiveIdentity({}, audio, graphics, core::ArchiveAdmission::RecoveryDocument,
                                      value.isObject() && members.size() == 2);
}

core::RecoveryPartnerFact partnerFact(const QJsonValue& value)
{
    const QJsonObject partner = value.toObject();
    const QJsonValue id = partner.value(QStringLiteral("singerId"));
    const QJsonValue name = partner.value(QStringLiteral("singer"));
    core::RecoveryPartnerFact fact{};
    fact.singerId = id.toInt(-1);
    fact.singerIdNumber = id.toDouble();
    fact.nameBytes = utf8Bytes(name.toString());
    fact.flags = (value.isObject() ? core::partner_flags::kIsObject : 0u) | (id.isDouble() ? core::partner_flags::kSingerIdIsNumber : 0u)
        | (name.isString() ? core::partner_flags::kSingerIsText : 0u)
        | (!name.toString().trimmed().isEmpty() ? core::partner_flags::kSingerNotBlank : 0u);
    return fact;
}

core::RecoveryEntryFact entryFact(const QJsonValue& value, bool history)
{
    using namespace core::entry_flags;
    const QJsonObject entry = value.toObject();
    core::RecoveryEntryFact fact{};
    fact.singerId = entry.value(QStringLiteral("singerId")).toInt(-1);
    fact.songId = entry.value(QStringLiteral("songId")).toInt(0);
    const QString path = entry.value(QStringLiteral("path")).toString();
    std::uint32_t flags = value.isObject() ? kIsObject : 0u;
    if (!path.isEmpty())
        flags |= kHasPath;
    if (history)
        flags |= kIsHistory;
    if (entry.contains(QStringLiteral("archiveMembers"))) {
        flags |= kHasArchiveMembers;
        if (endsInZip(path))
            flags |= kPathIsZip;
        if (archiveMembersAreValid(entry.value(QStringLiteral("archiveMembers"))))
            flags |= kArchiveMembersValid;
    }
    if (entry.contains(QStringLiteral("partners"))) {
        const QJsonValue partners = entry.value(QStringLiteral("partners"));
        flags |= kHasPartners;
        if (partners.isArray())
            flags |= kPartnersIsList;
        const QJsonArray list = partners.toArray();
        fact.partnerCount = std::uint64_t(list.size());
        for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), kPartnerSlots); ++i)
            fact.partners[i] = partnerFact(list.at(i));
    }
    if (entry.contains(QStringLiteral("karaokeProvider"))) {
        const QJsonValue provider = entry.value(QStringLiteral("karaokeProvider"));
        flags |= kHasProvider;
        if (provider.isString())
            flags |= kProviderIsText;
        const QString code = provider.toString();
        fact.providerLength = std::uint32_t(std::min<qsizetype>(code.size(), qsizetype(UINT32_MAX)));
        if (code.size() <= kProviderUnits) {
            // Three UTF-16 units are at most nine bytes of UTF-8.
            const QByteArray bytes = code.toUtf8();
            std::memcpy(fact.provider, bytes.constData(), std::size_t(bytes.size()));
            fact.providerBytes = std::uint32_t(bytes.size());
        }
    }
    fact.flags = flags;
    return fact;
}

std::uint32_t currentArchiveFlags(const QJsonObject& document, const QJsonObject& current)
{
    using namespace core::archive_flags;
    if (!document.contains(QStringLiteral("currentArchive")))
        return 0;
    const QJsonValue value = document.value(QStringLiteral("currentArchive"));
    const QJsonObject archive = value.toObject();
    std::uint32_t flags = kArchivePresent;
    if (value.isObject())
        flags |= kArchiveIsObject;
    if (archive.isEmpty())
        return flags;
    flags |= kArchiveNotEmpty;
    const QJsonValue path = archive.value(QStringLiteral("path"));
    const QJsonValue members = archive.value(QStringLiteral("members"));
    if (path.isString())
        flags |= kArchivePathIsText;
    if (current.value(QStringLiteral("path")).toString() == path.toString())
        flags |= kArchivePathMatchesCurrent;
    if (endsInZip(path.toString()))
        flags |= kArchivePathIsZip;
    if (archiveMembersAreValid(members))
        flags |= kArchiveMembersValid;
    if (!current.contains(QStringLiteral("archiveMembers")) || current.value(QStringLiteral("archiveMembers")) == members)
        flags |= kArchiveMembersMatch;
    return flags;
}

// The previous recovery file, when it could be read whole within the cap.
// Opened without blocking on a FIFO or device put in its place.
std::optional<QByteArray> readPreviousDocument(const QString& path)
{
    SessionIoTrace span(QStringLiteral("recovery.previous.read"));
    const core::detail::UniqueFd file = core::detail::openRegularFile(AT_FDCWD, QFile::encodeName(path).constData());
    if (file.get() < 0) {
        span.finish(QStringLiteral("missing-or-unreadable"), {{QStringLiteral("fileError"), errno}});
        return std::nullopt;
    }
    const qint64 limit = maxRecoveryBytes() + 1;
    QByteArray bytes;
    std::vector<char> buffer(65536);
    int readError = 0;
    while (bytes.size() < limit) {
        const std::size_t want = std::size_t(std::min<qint64>(qint64(buffer.size()), limit - bytes.size()));
        const ssize_t got = ::read(file.get(), buffer.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            readError = errno;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer.data(), qsizetype(got));
    }
    span.finish(readError == 0 ? QStringLiteral("ok") : QStringLiteral("read-failed"),
                {{QStringLiteral("bytes"), bytes.size()}, {QStringLiteral("fileError"), readError}});
    // Part of a file is never taken for the saved event.
    if (readError != 0)
        return std::nullopt;
    return bytes;
}

QString errorText(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// Results cross from the writer thread to the receiver's thread through Qt's
// event queue, which synchronises inside Qt's own library. This lock is held
// while a call is built and posted and taken before the call reads what it
// carries, so the hand-off does not rest on how that library is built.
std::mutex& resultHandoffMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

FenkRecoveryWriter::FenkRecoveryWriter(QString recoveryFile, QString backupFile, Callback callback)
    : m_recoveryFile(std::move(recoveryFile))
    , m_backupFile(std::move(backupFile))
    , m_lockFile(m_recoveryFile + QStringLiteral(".lock"))
    , m_callback(std::move(callback))
{
    if (!QDir().mkpath(QFileInfo(m_recoveryFile).absolutePath())) {
        m_lockError = QString::fromUtf8(kFolderNotCreated);
        return;
    }
    // No age makes a lock stale: only a lock whose owner process has gone is
    // taken over, however long another program has been running.
    m_lockFile.setStaleLockTime(0);
    if (m_lockFile.tryLock(0)) {
        m_lockHeld = true;
        m_thread = std::thread([this] { run(); });
        return;
    }
    m_lockError = QString::fromUtf8(m_lockFile.error() == QLockFile::LockFailedError ? kOwnedByAnotherProcess : kLockFailed);
}

FenkRecoveryWriter::~FenkRecoveryWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeCondition.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

qint64 FenkRecoveryWriter::submitEvent(EventInput input, bool automatic)
{
    return enqueue([input = std::move(input)] { return eventDocument(input); }, automatic);
}

qint64 FenkRecoveryWriter::submit(QJsonObject document, bool automatic)
{
    return enqueue([document = std::move(document)] { return document; }, automatic);
}

qint64 FenkRecoveryWriter::enqueue(std::function<QJsonObject()> document, bool automatic)
{
    // A replaced request, with its snapshot, is freed after the lock is let go.
    std::optional<Request> replaced;
    qint64 generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_lockHeld || m_stopping)
            return 0;
        generation = ++m_generation;
        replaced = std::exchange(m_pending, Request{std::move(document), generation, automatic});
    }
    m_wakeCondition.notify_one();
    return generation;
}

FenkRecoveryWriter::Result FenkRecoveryWriter::flush()
{
    if (!m_lockHeld) {
        Result result;
        result.protectedEvent = true;
        result.error = m_lockError;
        return result;
    }
    std::unique_lock lock(m_mutex);
    m_idleCondition.wait(lock, [this] { return !m_busy && !m_pending.has_value(); });
    return m_lastResult;
}

void FenkRecoveryWriter::run()
{
    for (;;) {
        std::optional<Request> request;
        {
            std::unique_lock lock(m_mutex);
            m_wakeCondition.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
            // A request still pending when the writer stops is written first.
            if (!m_pending.has_value())
                return;
            request = std::exchange(m_pending, std::nullopt);
            m_busy = true;
        }
        Result result = persist(*request);
        // The event input, snapshot included, is let go on this thread.
        request.reset();
        if (m_callback)
            m_callback(result);
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
            m_lastResult = std::move(result);
        }
        m_idleCondition.notify_all();
    }
}

FenkRecoveryWriter::Result FenkRecoveryWriter::persist(const Request& request) const
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    result.generation = request.generation;
    result.automatic = request.automatic;
    const auto finish = [&result, &timer] {
        result.elapsedMilliseconds = double(timer.nsecsElapsed()) / 1000000.0;
        return result;
    };

    const QJsonObject document = request.document ? request.document() : QJsonObject();
    result.singers = int(document.value(QStringLiteral("singers")).toArray().size());
    result.queue = int(document.value(QStringLiteral("queue")).toArray().size());
    if (!documentIsValid(document)) {
        result.error = QString::fromUtf8(kDidNotValidate);
        return finish();
    }
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty() || bytes.size() > maxRecoveryBytes()) {
        result.error = QString::fromUtf8(kTooLarge);
        return finish();
    }

    // The previous good document becomes the backup; a file written by a
    // newer program is never replaced.
    const std::optional<QByteArray> previous = readPreviousDocument(m_recoveryFile);
    if (previous.has_value() && !previous->isEmpty() && previous->size() <= maxRecoveryBytes()) {
        const QJsonDocument parsed = QJsonDocument::fromJson(*previous);
        if (parsed.isObject()) {
            const QJsonObject stored = parsed.object();
            if (stored.value(QStringLiteral("schemaVersion")).toInt(0) > fenk_settings_current_event_recovery_schema_version()) {
                result.protectedEvent = true;
                result.error = QString::fromUtf8(kNewerSchema);
                return finish();
            }
            if (documentIsValid(stored) && !writeAtomically(m_backupFile, *previous, &result.error))
                return finish();
        }
    }
    if (!QFileInfo::exists(m_backupFile) && !writeAtomically(m_backupFile, bytes, &result.error))
        return finish();
    result.ok = writeAtomically(m_recoveryFile, bytes, &result.error);
    return finish();
}

QJsonObject FenkRecoveryWriter::eventDocument(const EventInput& input)
{
    const fenk_event_snapshot* s = input.snapshot.get();
    if (s == nullptr || !snapshotNamesFit(s))
        return {};

    QJsonArray singers;
    const int singerCount = fenk_event_snapshot_singer_count(s);
    for (int i = 0; i < singerCount; ++i) {
        fenk_event_person person{};
        if (fenk_event_snapshot_singer(s, i, &person) == 0)
            continue;
        singers.append(QJsonObject{
            {QStringLiteral("id"), person.id},
            {QStringLiteral("name"), text(person.name)},
            {QStringLiteral("state"), input.singerStates.value(person.id, QStringLiteral("Ready"))},
            {QStringLiteral("enteredAt"), input.singerEnteredAt.value(person.id, 0)},
        });
    }

    QJsonArray queue;
    const int queueCount = fenk_event_snapshot_queue_count(s);
    for (int i = 0; i < queueCount; ++i) {
        fenk_event_entry row{};
        if (fenk_event_snapshot_queue(s, i, &row) == 0)
            continue;
        QJsonObject entry;
        insertSongMembers(entry, row.song);
        entry.insert(QStringLiteral("id"), row.id);
        entry.insert(QStringLiteral("singerId"), row.singerId);
        entry.insert(QStringLiteral("singer"), text(row.singer));
        entry.insert(QStringLiteral("queuedAt"), input.queuedAt.value(row.id, 0));
        insertIdentity(entry, queueReaders(s, i));
        queue.append(entry);
    }

    QJsonArray history;
    const int historyCount = fenk_event_snapshot_history_count(s);
    for (int i = 0; i < historyCount; ++i) {
        fenk_event_entry row{};
        if (fenk_event_snapshot_history(s, i, &row) == 0)
            continue;
        QJsonObject entry;
        insertSongMembers(entry, row.song);
        entry.insert(QStringLiteral("id"), row.id);
        entry.insert(QStringLiteral("singerId"), row.singerId);
        entry.insert(QStringLiteral("singer"), text(row.singer));
        entry.insert(QStringLiteral("playedAt"), row.playedAt);
        insertIdentity(entry, historyReaders(s, i));
        history.append(entry);
    }

    QJsonObject current;
    fenk_event_entry row{};
    if (fenk_event_snapshot_current(s, &row) != 0) {
        insertSongMembers(current, row.song);
        current.insert(QStringLiteral("singerId"), row.singerId);
        insertIdentity(current, currentReaders(s));
    }

    QJsonObject document = input.header;
    // The header names the archive on stage too; when it is the current
    // entry's and well formed, its members are the ones kept.
    const QJsonObject currentArchive = document.value(QStringLiteral("currentArchive")).toObject();
    const QJsonValue headerMembers = currentArchive.value(QStringLiteral("members"));
    if (!current.isEmpty() && current.value(QStringLiteral("path")) == currentArchive.value(QStringLiteral("path"))
        && archiveMembersAreValid(headerMembers))
        current.insert(QStringLiteral("archiveMembers"), headerMembers);

    document.insert(QStringLiteral("current"), current);
    document.insert(QStringLiteral("singers"), singers);
    document.insert(QStringLiteral("queue"), queue);
    document.insert(QStringLiteral("history"), history);
    return document;
}

bool FenkRecoveryWriter::documentIsValid(const QJsonObject& document)
{
    const QJsonArray singers = document.value(QStringLiteral("singers")).toArray();
    const QJsonArray queue = document.value(QStringLiteral("queue")).toArray();
    const QJsonArray history = document.value(QStringLiteral("history")).toArray();
    if (singers.size() > kMaxSingers || queue.size() > kMaxListEntries || history.size() > kMaxListEntries)
        return false;

    const QJsonObject current = document.value(QStringLiteral("current")).toObject();
    core::RecoveryDocumentFact facts{};
    facts.schemaVersion = document.value(QStringLiteral("schemaVersion")).toInt(0);
    facts.archiveFlags = currentArchiveFlags(document, current);
    facts.mediaFolderBytes = utf8Bytes(document.value(QStringLiteral("mediaFolder")).toString());
    facts.queueCount = std::uint64_t(queue.size());
    facts.historyCount = std::uint64_t(history.size());

    std::vector<core::PersistedSingerFact> singerFacts;
    singerFacts.reserve(std::size_t(singers.size()));
    for (const QJsonValue& value : singers) {
        const QJsonObject singer = value.toObject();
        core::PersistedSingerFact fact{};
        fact.id = singer.value(QStringLiteral("id")).toInt(0);
        fact.flags = value.isObject() ? core::singer_flags::kIsObject : 0u;
        fact.nameLength = utf8Bytes(singer.value(QStringLiteral("name")).toString().trimmed());
        singerFacts.push_back(fact);
    }

    std::vector<core::RecoveryEntryFact> entryFacts;
    entryFacts.reserve(std::size_t(queue.size() + history.size() + 1));
    for (const QJsonValue& value : queue)
        entryFacts.push_back(entryFact(value, false));
    for (const QJsonValue& value : history)
        entryFacts.push_back(entryFact(value, true));
    if (!current.isEmpty())
        entryFacts.push_back(entryFact(current, false));

    return core::admitRecoveryDocument(facts, singerFacts, entryFacts);
}

bool FenkRecoveryWriter::writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    SessionIoTrace span(QStringLiteral("recovery.atomic.write"));
    const auto fail = [&span, error](const QString& outcome, const QJsonObject& details, const QString& message) {
        span.finish(outcome, details);
        if (error != nullptr)
            *error = message;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("failed"), {}, QString::fromUtf8(kEmptyBytes));
    if (bytes.size() > maxRecoveryBytes())
        return fail(QStringLiteral("failed"), {}, QString::fromUtf8(kTooManyBytes));
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("failed"), {}, QString::fromUtf8(kNoFolder));

    const core::detail::UniqueFd directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        const std::error_code code(errno, std::generic_category());
        return fail(QStringLiteral("open-failed"), {{QStringLiteral("fileError"), code.value()}}, errorText(code));
    }
    core::detail::AtomicFileWriter file;
    if (!file.open(directory.get(), QFile::encodeName(target.fileName()).toStdString()))
        return fail(QStringLiteral("open-failed"), {{QStringLiteral("fileError"), file.error().value()}}, errorText(file.error()));
    if (!file.write(std::string_view(bytes.constData(), std::size_t(bytes.size())))) {
        return fail(QStringLiteral("write-failed"),
                    {{QStringLiteral("fileError"), file.error().value()},
                     {QStringLiteral("written"), qint64(file.sizeBytes())},
                     {QStringLiteral("bytes"), bytes.size()}},
                    errorText(file.error()));
    }
    if (!file.commit())
        return fail(QStringLiteral("commit-failed"), {{QStringLiteral("fileError"), file.error().value()}}, errorText(file.error()));
    span.finish(QStringLiteral("ok"), {{QStringLiteral("bytes"), bytes.size()}});
    if (error != nullptr)
        error->clear();
    return true;
}

bool fenkRecoveryDocumentIsValid(const QJsonObject& document)
{
    return FenkRecoveryWriter::documentIsValid(document);
}

FenkRecoveryWriter::Callback fenkQueuedRecoveryResults(QObject* receiver, std::function<void(const FenkRecoveryWriter::Result&)> apply)
{
    return [receiver, apply = std::move(apply)](const FenkRecoveryWriter::Result& result) {
        const std::lock_guard lock(resultHandoffMutex());
        QMetaObject::invokeMethod(
            receiver,
            [apply, result] {
                { const std::lock_guard handedOver(resultHandoffMutex()); }
                apply(result);
            },
            Qt::QueuedConnection);
    };
}

} // namespace fenk::qtquick
