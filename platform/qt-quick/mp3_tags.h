#pragma once

#include <QString>
#include <QVariantMap>

namespace fenk::qtquick {

// A file's leading ID3v2 tag as the file editor shows it.
struct Id3TagReadResult {
    // "path", "fileName", "loaded", the seven text fields, "karaokeProvider",
    // "karaokeProviderSource" ("metadata", "filename" or empty) and, on
    // failure, "error".
    QVariantMap tag;
    // Where the audio data begins; 0 unless the read succeeded.
    qint64 audioOffset = 0;
    bool ok = false;
};

// Pure; any thread. A local-file URL becomes its path; anything else is
// returned trimmed.
QString localPathFromUrlText(const QString& text);
// Any thread; may read the first 10 bytes. True for an ".mp3" name (any
// case) without reading, else for content that starts with an ID3v2 header
// or a valid MPEG audio frame header.
bool fileEditorMp3Candidate(const QString& path);
// Any thread; reads only the tag region.
Id3TagReadResult readId3Tag(const QString& path);
// Any thread. Replaces the leading tag with one carrying the seven text
// fields ("title", "artist", "album", "year", "track", "genre", "comment";
// a missing key is sent empty) and keeps every byte from the old audio
// offset on. The new file is written beside the old one and renamed over it
// only when complete; a symbolic link, or a file that changed meanwhile, is
// left untouched. On failure `error`, when given, receives the reason.
bool writeId3Tag(const QString& path, const QVariantMap& fields, QString* error = nullptr);

} // namespace fenk::qtquick
