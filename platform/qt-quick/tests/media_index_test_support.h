#pragma once

// What the media index tests share: media files made with ffmpeg, zip and
// mutagen, generations built by the real indexer program, fake indexers
// written as shell scripts, and the session trace records a step wrote.

#include "platform/qt-quick/session_trace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

namespace fenk::qtquick::test {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int shell(const QString& command)
{
    return std::system(command.toUtf8().constData());
}

// A CD+G stream of memory-preset packets.
inline QByteArray cdgBytes(int packets)
{
    QByteArray bytes(packets * 24, '\0');
    for (int i = 0; i < packets; ++i) {
        bytes[i * 24] = 9;
        bytes[i * 24 + 1] = 1;
    }
    return bytes;
}

// A short silent MP3, made once per test program.
inline QByteArray silentMp3()
{
    static const QByteArray bytes = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("fenk-media-index-%1.mp3").arg(QCoreApplication::applicationPid()));
        shell(QStringLiteral("ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=22050:cl=mono -t 0.2 -c:a libmp3lame '%1' </dev/null").arg(file));
        const QByteArray made = readBytes(file);
        QFile::remove(file);
        return made;
    }();
    return bytes;
}

inline bool haveMutagen()
{
    return shell(QStringLiteral("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1")) == 0;
}

// Writes the karaoke-provider tag (an ID3v2 TXXX frame) as a tag editor would.
inline void tagProvider(const QString& mp3, const QString& code)
{
    ASSERT_EQ(shell(QStringLiteral("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, TXXX; "
                                   "t = ID3(); t.add(TXXX(encoding=3, desc='KARAOKE_PROVIDER', text=[sys.argv[2]])); "
                                   "t.save(sys.argv[1])\" '%1' '%2'").arg(mp3, code)),
              0);
}

// An MP3 with its CD+G companion.
inline void writeKaraokePair(const QString& folder, const QString& stem)
{
    writeBytes(QDir(folder).filePath(stem + QStringLiteral(".mp3")), silentMp3());
    writeBytes(QDir(folder).filePath(stem + QStringLiteral(".cdg")), cdgBytes(30));
}

// Three songs: two MP3+G pairs (one with a provider tag) and a karaoke ZIP.
inline void writeMediaTree(const QString& media)
{
    writeKaraokePair(media, QStringLiteral("Queen - Bohemian Rhapsody"));
    writeKaraokePair(QDir(media).filePath(QStringLiteral("pop")), QStringLiteral("ABBA - Waterloo"));
    if (haveMutagen())
        tagProvider(QDir(media).filePath(QStringLiteral("pop/ABBA - Waterloo.mp3")), QStringLiteral("sc"));
    const QString zipWork = QDir(media).filePath(QStringLiteral("../zipwork"));
    writeKaraokePair(zipWork, QStringLiteral("Nena - 99 Luftballons"));
    QDir().mkpath(QDir(media).filePath(QStringLiteral("zips")));
    ASSERT_EQ(shell(QStringLiteral("cd '%1' && zip -q '%2' *.mp3 *.cdg")
                        .arg(zipWork, QDir(media).filePath(QStringLiteral("zips/Nena - 99 Luftballons.zip")))),
              0);
}

#ifdef FENK_INDEXER_PROGRAM
// Runs the real indexer program's rebuild; its exit code.
inline int rebuildIndex(const QString& indexRoot, const QString& media)
{
    QProcess process;
    process.start(QStringLiteral(FENK_INDEXER_PROGRAM),
                  {QStringLiteral("rebuild"), QStringLiteral("--out"), indexRoot, QStringLiteral("--media-root"), media});
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
#endif

// Publishes generation 1 of `tracks` songs under the root for the import,
// which reads only the manifest and the track table. The key map is a
// placeholder, so the generation cannot be opened for searching and
// pruning refuses the root.
inline void writeImportGeneration(const QString& indexRoot, int tracks)
{
    const QString generation = QDir(indexRoot).filePath(QStringLiteral("generations/1"));
    QByteArray table = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";
    for (int i = 0; i < tracks; ++i) {
        const QByteArray n = QByteArray::number(i);
        table += n + "\tArtist " + n + " - Title " + n + ".mp3\tArtist " + n + " - Title " + n + ".cdg\tArtist " + n +
                 "\tTitle " + n + "\t\n";
    }
    writeBytes(generation + QStringLiteral("/tracks.tsv"), table);
    writeBytes(generation + QStringLiteral("/keys.fst"), "placeholder");
    writeBytes(generation + QStringLiteral("/manifest.json"),
               R"({"schema":"fenk.fst-index.v1","mediaRoot":"/srv/karaoke","tracks":)" + QByteArray::number(tracks) +
                   R"(,"keys":0,"companionPolicy":"unicode17-nfd-simple-unique-v1",)"
                   R"("zipMemberLimits":{"audioBytes":268435456,"graphicsBytes":67108864}})");
    writeBytes(QDir(indexRoot).filePath(QStringLiteral("current.txt")), "generations/1\n");
}

inline QString currentPointerOf(const QString& indexRoot)
{
    return QString::fromUtf8(readBytes(QDir(indexRoot).filePath(QStringLiteral("current.txt")))).trimmed();
}

// Holds the index root's writer lease from another process, as a running
// indexer does, until destroyed. The lease is a record lock of the open
// file, so the holder takes a record lock (flock(1) takes the other kind,
// which Linux keeps apart and the lease would not see).
class LeaseHolder {
public:
    explicit LeaseHolder(const QString& indexRoot)
    {
        const QString held = QDir(indexRoot).filePath(QStringLiteral("lease-held"));
        QDir().mkpath(indexRoot);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import fcntl, os, sys, time\n"
                                        "f = open(sys.argv[1], 'a')\n"
                                        "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                                        "open(sys.argv[2], 'w').close()\n"
                                        "time.sleep(60)\n"),
                         QDir(indexRoot).filePath(QStringLiteral("writer.lock")), held});
        for (int i = 0; i < 1000 && !QFileInfo::exists(held); ++i)
            m_process.waitForFinished(10);
        m_held = QFileInfo::exists(held);
        QFile::remove(held);
    }
    ~LeaseHolder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

// Points the state's data root (and so its index root) at a folder of the
// test for the object's life.
class SmokeDataRoot {
public:
    explicit SmokeDataRoot(const QString& folder)
        : m_folder(folder)
    {
        // The session trace settles its folder on first use, under the data
        // root when one is set; fixed first, it outlives this test's folder.
        sessionTracePath();
        qputenv("FENK_UI_SMOKE_DATA_ROOT", folder.toLocal8Bit());
    }
    ~SmokeDataRoot() { qunsetenv("FENK_UI_SMOKE_DATA_ROOT"); }
    SmokeDataRoot(const SmokeDataRoot&) = delete;
    SmokeDataRoot& operator=(const SmokeDataRoot&) = delete;
    QString indexRoot() const { return QDir(m_folder).filePath(QStringLiteral("cache/plax-fuzzy-index")); }

private:
    QString m_folder;
};

// A shell script that stands in for the indexer program.
inline QString writeScript(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = QDir(folder).filePath(name);
    writeBytes(path, QByteArray("#!/bin/sh\n") + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The session trace records written from construction on.
class TraceWatch {
public:
    TraceWatch()
        : m_path(sessionTracePath())
        , m_start(QFileInfo(m_path).size())
    {
    }

    QList<QJsonObject> records() const
    {
        QList<QJsonObject> found;
        // The trace moves to ".previous.jsonl" when it grows past its bound.
        QByteArray bytes = readBytes(m_path);
        if (bytes.size() < m_start)
            bytes = readBytes(m_path + QStringLiteral(".previous.jsonl")).mid(m_start) + bytes;
        else
            bytes = bytes.mid(m_start);
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.isEmpty())
                found.append(QJsonDocument::fromJson(line).object());
        }
        return found;
    }

    // The details of every record of `event`.
    QList<QJsonObject> events(const QString& event) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& record : records()) {
            if (record.value(QStringLiteral("event")).toString() == event)
                found.append(record.value(QStringLiteral("details")).toObject());
        }
        return found;
    }

    // The "io.end" details of every span of `operation`.
    QList<QJsonObject> spans(const QString& operation) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& end : events(QStringLiteral("io.end"))) {
            if (end.value(QStringLiteral("operation")).toString() == operation)
                found.append(end);
        }
        return found;
    }

private:
    QString m_path;
    qint64 m_start;
};

} // namespace fenk::qtquick::test
