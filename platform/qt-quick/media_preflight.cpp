#include "platform/qt-quick/media_preflight.h"

#include "platform/qt-quick/embedded_lyrics.h"
#include "platform/qt-quick/lyric_preparation.h"

#include "core/lyrics/ultrastar_assets.h"
#include "core/media/media_library.h"
#include "core/text/text_normalization.h"
#include "core/zip/karaoke_zip.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fenk::qtquick {

namespace {

using fenk::core::CdgCompanionStatus;
using fenk::core::CdgPairing;
using fenk::core::MediaCapability;
using fenk::core::MediaContainer;
using fenk::core::MediaKind;
using fenk::core::MediaLyricCapability;
using fenk::core::MediaLyricSource;

// The titles and fixed details the library dialog shows; the operator acts
// on them, so each names one kind of fault.
const QString kUnsupportedMedia = QStringLiteral("Unsupported media");
const QString kUnsupportedMediaDetail =
    QStringLiteral("This file does not match a supported media extension or recognized MP3/MP4 signature.");
const QString kInvalidLyricCompanion = QStringLiteral("Invalid lyric companion");
const QString kInvalidEmbeddedLyrics = QStringLiteral("Invalid embedded lyrics");
const QString kMissingMedia = QStringLiteral("Missing media");
// Playback refuses linked audio, yet the file is there: "Missing media"
// would send the operator looking for a file that exists.
const QString kSymbolicLink = QStringLiteral("Symbolic link not supported");
const QString kSymbolicLinkDetail = QStringLiteral(
    "Playback does not follow symbolic links. Copy the file into the library folder or replace the link with the file itself.");
const QString kUnreadableMedia = QStringLiteral("Unreadable media");
const QString kInvalidKaraokeArchive = QStringLiteral("Invalid karaoke archive");
const QString kInvalidUltraStarSong = QStringLiteral("Invalid UltraStar song");
const QString kAmbiguousCdg = QStringLiteral("Ambiguous CDG companions");
const QString kAmbiguousCdgDetail = QStringLiteral(
    "More than one recognized companion matches this song. Keep one matching CDG companion in this folder.");
const QString kCdgLookupFailed = QStringLiteral("CDG lookup failed");
const QString kCdgLookupFailedDetail =
    QStringLiteral("The companion folder could not be checked within its 10000-entry limit.");
const QString kMissingCdg = QStringLiteral("Missing CDG");
const QString kUnreadableCdg = QStringLiteral("Unreadable CDG");
const QString kUndecodableAudio = QStringLiteral("Audio cannot be decoded");
const char kZipSymlink[] = "ZIP symlinks are not supported";

std::filesystem::path corePath(const QString& path)
{
    return fenk::core::pathFromUtf8(path.toUtf8().toStdString());
}

// One song's findings, reset for every song.
struct SongCheck {
    QString issue;
    QString detail;
    QString decodePath;
    QString cdgPath;
    bool lyricsFound = false;
};

// Companion lyrics, then (for MP3s without a companion) the embedded
// records. False when cancelled.
bool checkLyrics(const QString& path, const MediaCapability& row, const std::function<bool()>& cancelled,
                 SongCheck& check)
{
    FenkLyricPreparation prepared;
    QString failureTitle = kInvalidLyricCompanion;
    try {
        prepared = fenkPrepareExternalLyrics(path, nullptr, cancelled);
    } catch (const std::exception& error) {
        // A media name the companion search cannot key is the companion's
        // fault as far as the operator can tell; the run goes on.
        prepared.error = QString::fromUtf8(error.what());
    }
    if (prepared.error.isEmpty() && !prepared.timeline && row.lyricSource == MediaLyricSource::CompanionOrEmbedded) {
        const FenkEmbeddedLyricSelection saved = fenkSavedEmbeddedLyricSelection(path);
        prepared = fenkSelectEmbeddedLyrics(fenkInspectEmbeddedLyrics(path, nullptr, cancelled), saved);
        failureTitle = kInvalidEmbeddedLyrics;
    }
    if (cancelled())
        return false;
    check.lyricsFound = prepared.timeline != nullptr;
    if (!prepared.error.isEmpty()) {
        check.issue = failureTitle;
        check.detail = prepared.error;
    }
    return true;
}

enum class Step { Done, Stop };

// Validates the archive's directory only; what the reader returns is dropped.
void validateKaraokeZip(const QString& path, const QFileInfo& info, const std::function<bool()>& cancelled)
{
    std::ifstream input(corePath(path), std::ios::binary);
    if (QFileInfo(path).isSymLink())
        throw std::invalid_argument(kZipSymlink);
    // A stream that failed to open is handed over as it is: the reader's
    // refusal then names the fault.
    fenk::core::readKaraokeZipDirectory(input, static_cast<std::uint64_t>(info.size()), cancelled);
}

// The file itself, then its package or its CD+G companion. Stop when the
// run was cancelled inside a reader or the companion search.
Step checkMediaFile(const QString& path, const QFileInfo& info, const MediaCapability* row, const QString& probeFormat,
                    const std::function<bool()>& cancelled, const std::function<bool(const QString&)>& cdgPairing,
                    SongCheck& check)
{
    if (info.isSymLink() && info.isFile()) {
        check.issue = kSymbolicLink;
        check.detail = kSymbolicLinkDetail;
        return Step::Done;
    }
    if (!info.exists() || !info.isFile() || info.isSymLink()) {
        check.issue = kMissingMedia;
        return Step::Done;
    }
    if (!info.isReadable()) {
        check.issue = kUnreadableMedia;
        return Step::Done;
    }
    // A readable regular file without a row already has its issue.
    if (row == nullptr)
        return Step::Done;

    if (row->container == MediaContainer::KaraokeZip || row->container == MediaContainer::UltraStarText) {
        const bool zip = row->container == MediaContainer::KaraokeZip;
        try {
            if (zip) {
                validateKaraokeZip(path, info, cancelled);
            } else {
                const fenk::core::UltraStarAssets assets = fenk::core::readUltraStarAssets(corePath(path), cancelled);
                check.decodePath = QString::fromUtf8(assets.audioPath.string());
            }
        } catch (const std::exception& error) {
            if (cancelled())
                return Step::Stop;
            check.issue = zip ? kInvalidKaraokeArchive : kInvalidUltraStarSong;
            check.detail = QString::fromUtf8(error.what());
        }
        return Step::Done;
    }

    const bool canPair = row->cdgPairing == CdgPairing::Required || cdgPairing(probeFormat);
    const bool needsCdg = fenk::core::mediaNeedsCdgPair(
        canPair, !check.cdgPath.isEmpty(),
        check.lyricsFound ? MediaLyricCapability::TimedCompanion : MediaLyricCapability::None);
    if (!needsCdg)
        return Step::Done;
    if (check.cdgPath.isEmpty()) {
        const fenk::core::CdgCompanionLookup lookup = fenk::core::findCdgCompanion(corePath(path), cancelled);
        if (cancelled())
            return Step::Stop;
        if (lookup.status == CdgCompanionStatus::Ambiguous) {
            check.issue = kAmbiguousCdg;
            check.detail = kAmbiguousCdgDetail;
        } else if (lookup.status == CdgCompanionStatus::LookupFailed) {
            check.issue = kCdgLookupFailed;
            check.detail = kCdgLookupFailedDetail;
        } else {
            check.cdgPath = QString::fromUtf8(lookup.path);
        }
    }
    if (check.issue.isEmpty()) {
        const QFileInfo cdg(check.cdgPath);
        if (!cdg.exists() || !cdg.isFile() || cdg.isSymLink())
            check.issue = kMissingCdg;
        else if (!cdg.isReadable())
            check.issue = kUnreadableCdg;
    }
    return Step::Done;
}

QVariantMap issueRow(const QVariantMap& song, const QString& path, const SongCheck& check)
{
    QVariantMap row = song;
    row.insert(QStringLiteral("issue"), check.issue);
    if (!check.detail.isEmpty())
        row.insert(QStringLiteral("detail"), check.detail);
    row.insert(QStringLiteral("mediaPath"), path);
    row.insert(QStringLiteral("cdgPath"), check.cdgPath);
    return row;
}

} // namespace

QVariantMap buildMediaPreflightResult(const QList<QVariant>& songs, int rowLimit,
                                      const std::function<bool()>& cancelled,
                                      const std::function<bool(const QString& format)>& cdgPairing,
                                      const MediaPreflightAudioProbe& probe)
{
    const std::function<bool()> isCancelled = cancelled ? cancelled : [] { return false; };
    const std::function<bool(const QString&)> canPair = cdgPairing ? cdgPairing : [](const QString&) { return false; };
    const qsizetype limit = std::max(rowLimit, 0);

    int checked = 0;
    int decoderChecked = 0;
    double decoderTotalMs = 0;
    double decoderMaxMs = 0;
    int issueCount = 0;
    QVariantList issues;
    issues.reserve(std::min(songs.size(), limit));
    const auto recordIssue = [&](const QVariantMap& song, const QString& path, const SongCheck& check) {
        ++issueCount;
        if (issues.size() < limit)
            issues.append(issueRow(song, path, check));
    };

    for (const QVariant& entry : songs) {
        if (isCancelled())
            break;
        const QVariantMap song = entry.toMap();
        const QString path = song.value(QStringLiteral("path")).toString();
        QString probeFormat = song.value(QStringLiteral("format")).toString();
        SongCheck check;
        check.cdgPath = song.value(QStringLiteral("cdgPath")).toString();

        const QFileInfo info(path);
        const MediaCapability* row = nullptr;
        if (info.isFile() && !info.isSymLink() && info.isReadable()) {
            row = fenk::core::mediaCapabilityForPath(corePath(path));
            if (row == nullptr) {
                check.issue = kUnsupportedMedia;
                check.detail = kUnsupportedMediaDetail;
            } else {
                probeFormat = QString::fromUtf8(row->extension.data(), qsizetype(row->extension.size()));
                if (row->kind == MediaKind::Audio)
                    check.decodePath = path;
                if (check.cdgPath.isEmpty() && row->lyricSource <= MediaLyricSource::CompanionOrEmbedded
                    && !checkLyrics(path, *row, isCancelled, check))
                    break;
            }
        }
        if (check.issue.isEmpty()
            && checkMediaFile(path, info, row, probeFormat, isCancelled, canPair, check) == Step::Stop)
            break;

        if (!check.issue.isEmpty()) {
            ++checked;
            recordIssue(song, path, check);
            continue;
        }
        if (check.decodePath.isEmpty()) {
            ++checked;
            continue;
        }
        const AudioProbeResult decoded =
            probe ? probe(check.decodePath, isCancelled) : probeAudioFile(check.decodePath, isCancelled);
        if (decoded.status == AudioProbeStatus::Cancelled || isCancelled())
            break;
        ++decoderChecked;
        decoderTotalMs += decoded.elapsedMilliseconds;
        decoderMaxMs = std::max(decoderMaxMs, decoded.elapsedMilliseconds);
        ++checked;
        if (decoded.status != AudioProbeStatus::Decoded) {
            check.issue = kUndecodableAudio;
            check.detail = decoded.message;
            recordIssue(song, path, check);
        }
    }

    return {
        {QStringLiteral("checked"), checked},
        {QStringLiteral("decoderChecked"), decoderChecked},
        {QStringLiteral("decoderTotalMs"), decoderTotalMs},
        {QStringLiteral("decoderMaxMs"), decoderMaxMs},
        {QStringLiteral("issueCount"), issueCount},
        {QStringLiteral("capped"), issues.size() < issueCount},
        {QStringLiteral("issues"), issues},
    };
}

} // namespace fenk::qtquick
