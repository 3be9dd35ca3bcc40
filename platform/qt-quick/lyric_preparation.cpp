#include "platform/qt-quick/lyric_preparation.h"

#include "core/text/unicode_fold.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QVariantList>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory of a few thousand songs is normal; a larger one is refused
// rather than scanned on every song change.
constexpr int kMaxCompanionDirectoryEntries = 10000;
constexpr qint64 kMaxCompanionBytes = 262144;

const QString kOversizedCompanion = QStringLiteral("Lyrics must be a regular file within the 256 KiB limit");

bool isCancelled(const std::shared_ptr<std::atomic_bool>& cancel, const std::function<bool()>& cancelled)
{
    return (cancel && cancel->load()) || (cancelled && cancelled());
}

std::string keyOf(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return fenk::core::companionNameKey(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// The file is opened without following a link and checked again on the open
// descriptor, so a link or a FIFO swapped in after the first look is refused
// and never blocks the worker.
FenkLyricPreparation readCompanion(const QString& candidate, const QString& suffix,
                                   const std::shared_ptr<std::atomic_bool>& cancel,
                                   const std::function<bool()>& cancelled)
{
    FenkLyricPreparation result;
    result.source = QFileInfo(candidate).canonicalFilePath();
    const QFileInfo info(candidate);
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxCompanionBytes) {
        result.error = kOversizedCompanion;
        return result;
    }
    const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.error = errno == ELOOP ? kOversizedCompanion : QStringLiteral("Unable to read lyric companion");
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxCompanionBytes) {
        ::close(fd);
        result.error = kOversizedCompanion;
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = QStringLiteral("Unable to read lyric companion");
        return result;
    }
    // One byte past the limit tells a file that grew since the check.
    const QByteArray bytes = file.read(kMaxCompanionBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxCompanionBytes) {
        result.error = QStringLiteral("Unable to read bounded lyric companion");
        return result;
    }
    const int profile = suffix == u"srt" ? 3 : suffix == u"vtt" ? 4 : 1;
    auto parse = [&bytes](int parseProfile) {
        return fenkOwnedLyricTimeline(
            fenk_lyric_timeline_parse(parseProfile, bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    std::shared_ptr<fenk_lyric_timeline> timeline = parse(profile);
    if (profile == 1 && !fenk_lyric_timeline_ok(timeline.get()))
        timeline = parse(2);
    if (isCancelled(cancel, cancelled))
        return {};
    if (fenk_lyric_timeline_ok(timeline.get()))
        result.timeline = std::move(timeline);
    else
        result.error = QString::fromUtf8(fenk_lyric_timeline_error(timeline.get()));
    return result;
}

// The grapheme boundary at or before `offset`, or -1.
qint64 boundaryAtOrBefore(QTextBoundaryFinder& finder, qint64 offset)
{
    finder.setPosition(static_cast<int>(offset));
    return finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
}

qint64 boundaryAtOrAfter(QTextBoundaryFinder& finder, qint64 offset)
{
    finder.setPosition(static_cast<int>(offset));
    return finder.isAtBoundary() ? offset : finder.toNextBoundary();
}

} // namespace

std::shared_ptr<fenk_lyric_timeline> fenkOwnedLyricTimeline(fenk_lyric_timeline* timeline)
{
    if (timeline == nullptr)
        return {};
    return std::shared_ptr<fenk_lyric_timeline>(timeline, fenk_lyric_timeline_destroy);
}

FenkLyricPreparation fenkPrepareExternalLyrics(const QString& mediaPath,
                                               const std::shared_ptr<std::atomic_bool>& cancel,
                                               const std::function<bool()>& cancelled)
{
    if (mediaPath.isEmpty() || isCancelled(cancel, cancelled))
        return {};
    const QFileInfo media(mediaPath);
    const std::string mediaKey = keyOf(media.completeBaseName());
    static const std::array<QString, 3> kSuffixes{QStringLiteral("lrc"), QStringLiteral("srt"), QStringLiteral("vtt")};
    std::array<QStringList, 3> candidates;

    QDirIterator entries(media.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    while (entries.hasNext()) {
        entries.next();
        if (isCancelled(cancel, cancelled))
            return {};
        if (++count > kMaxCompanionDirectoryEntries) {
            FenkLyricPreparation tooMany;
            tooMany.error = QStringLiteral("Lyric companion lookup exceeds the 10000-entry directory limit");
            return tooMany;
        }
        const QFileInfo entry = entries.fileInfo();
        const QString suffix = entry.suffix().toLower();
        for (std::size_t i = 0; i < kSuffixes.size(); ++i) {
            if (suffix == kSuffixes[i] && keyOf(entry.completeBaseName()) == mediaKey)
                candidates[i].append(entry.absoluteFilePath());
        }
    }

    for (std::size_t i = 0; i < kSuffixes.size(); ++i) {
        if (isCancelled(cancel, cancelled))
            return {};
        if (candidates[i].isEmpty())
            continue;
        if (candidates[i].size() > 1) {
            FenkLyricPreparation ambiguous;
            ambiguous.error = QStringLiteral("Ambiguous lyric companions for %1").arg(kSuffixes[i].toUpper());
            return ambiguous;
        }
        return readCompanion(candidates[i].front(), kSuffixes[i], cancel, cancelled);
    }
    return {};
}

QVariantMap fenkProjectPreparedLyrics(const FenkLyricPreparation& preparation)
{
    QVariantList cues;
    QString profile;
    if (fenk_lyric_timeline* timeline = preparation.timeline.get()) {
        profile = QString::fromUtf8(fenk_lyric_timeline_profile(timeline));
        const int count = fenk_lyric_timeline_cue_count(timeline);
        cues.reserve(count);
        for (int i = 0; i < count; ++i) {
            fenk_lyric_cue cue{};
            if (fenk_lyric_timeline_cue(timeline, i, &cue) == 0)
                continue;
            const QString text = QString::fromUtf8(cue.text);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
            QVariantList words;
            words.reserve(cue.wordCount);
            qint64 offset = 0;
            for (int j = 0; j < cue.wordCount; ++j) {
                fenk_lyric_word word{};
                if (fenk_lyric_timeline_word(timeline, i, j, &word) == 0)
                    continue;
                const QString wordText = QString::fromUtf8(word.text);
                const qint64 displayStart = boundaryAtOrBefore(finder, offset);
                offset += wordText.size();
                const qint64 displayEnd = boundaryAtOrAfter(finder, offset);
                words.append(QVariantMap{
                    {QStringLiteral("startMs"), QVariant::fromValue<qint64>(word.startMs)},
                    {QStringLiteral("endMs"), QVariant::fromValue<qint64>(word.endMs)},
                    {QStringLiteral("hasEnd"), word.hasEnd},
                    {QStringLiteral("text"), wordText},
                    {QStringLiteral("displayStart"), displayStart},
                    {QStringLiteral("displayEnd"), displayEnd},
                });
            }
            cues.append(QVariantMap{
                {QStringLiteral("startMs"), QVariant::fromValue<qint64>(cue.startMs)},
                {QStringLiteral("endMs"), QVariant::fromValue<qint64>(cue.endMs)},
                {QStringLiteral("hasEnd"), cue.hasEnd},
                {QStringLiteral("text"), text},
                {QStringLiteral("voice"), QString::fromUtf8(cue.voice)},
                {QStringLiteral("words"), words},
            });
        }
    }
    return QVariantMap{
        {QStringLiteral("cues"), cues},
        {QStringLiteral("profile"), profile},
        {QStringLiteral("error"), preparation.error},
    };
}
