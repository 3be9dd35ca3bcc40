#pragma once

// Karaoke archives made by the tests: an MP3 made with ffmpeg, a CD+G stream
// from the packet writer below, packed by Python's zipfile or by the zip
// program (stored, deflated, with data descriptors). Every helper runs its
// programs through std::system, which ThreadSanitizer follows cleanly.

#include "core/zip/karaoke_zip.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fenk::qtquick::testing {

inline int runShell(const QString& command)
{
    return std::system(command.toUtf8().constData());
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One CD+G packet: command 9 (CD+G), the instruction and up to 16 data bytes.
inline QByteArray cdgPacket(char instruction, std::initializer_list<char> data)
{
    QByteArray packet(24, '\0');
    packet[0] = 9;
    packet[1] = instruction;
    int i = 4;
    for (char byte : data)
        packet[i++] = byte;
    return packet;
}

// A screen the renderer draws: a colour table whose entry 1 is bright red,
// the screen preset to colour 1, then `extraPackets` more presets.
inline QByteArray cdgStream(int extraPackets)
{
    QByteArray bytes;
    // Load colour table 0..7: entry 1 = red (4 bits per channel, 6 bits per byte).
    bytes += cdgPacket(30, {0, 0, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bytes += cdgPacket(1, {1, 0});
    for (int i = 0; i < extraPackets; ++i)
        bytes += cdgPacket(1, {1, static_cast<char>(i % 16)});
    return bytes;
}

// A tone MP3 of `seconds`; empty (with a test failure) when ffmpeg failed.
inline QString makeToneMp3(const QString& path, double seconds)
{
    const int rc = runShell(QStringLiteral("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=%1' "
                                           "-c:a libmp3lame -b:a 128k '%2' </dev/null")
                                .arg(seconds)
                                .arg(path));
    EXPECT_EQ(rc, 0) << "ffmpeg made no MP3";
    return rc == 0 ? path : QString();
}

struct ZipEntry {
    QString name;       // the member name inside the archive
    QString sourcePath; // the file whose bytes it holds
    bool deflated = true;
};

// Packs the entries with Python's zipfile.
inline void writeZipWithPython(const QString& archivePath, const QList<ZipEntry>& entries)
{
    QString script = QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n");
    for (const ZipEntry& e : entries) {
        script += QStringLiteral("z.write(%1,%2,compress_type=%3)\n")
                      .arg(QStringLiteral("'%1'").arg(e.sourcePath), QStringLiteral("'%1'").arg(e.name),
                           e.deflated ? QStringLiteral("zipfile.ZIP_DEFLATED") : QStringLiteral("zipfile.ZIP_STORED"));
    }
    script += QStringLiteral("z.close()\n");
    const QString scriptPath = archivePath + QStringLiteral(".py");
    writeFile(scriptPath, script.toUtf8());
    ASSERT_EQ(runShell(QStringLiteral("python3 '%1' '%2'").arg(scriptPath, archivePath)), 0);
    QFile::remove(scriptPath);
}

// Packs the files of `folder` (names as they are there) with the zip program;
// `options` such as "-0" (stored) or "-fd" (data descriptors).
inline void writeZipWithZipTool(const QString& archivePath, const QString& folder, const QStringList& names,
                                const QString& options)
{
    QString list;
    for (const QString& name : names)
        list += QStringLiteral(" '%1'").arg(name);
    ASSERT_EQ(runShell(QStringLiteral("cd '%1' && zip -q %2 '%3'%4").arg(folder, options, archivePath, list)), 0);
}

// The directory of a valid archive, read by the core.
inline core::KaraokeZipPair readPair(const QString& archivePath)
{
    std::ifstream input(archivePath.toStdString(), std::ios::binary);
    return core::readKaraokeZipDirectory(input, static_cast<std::uint64_t>(QFileInfo(archivePath).size()), {});
}

// The folders in `root` (the staging folders there).
inline QStringList foldersIn(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The staging folders among them: a preparation stages in a temporary
// folder named after the program, as QTemporaryDir names them. The sound
// server's client keeps a runtime folder of its own in the same place when
// no runtime folder is set, and that one is not the preparation's.
inline QStringList stagingFoldersIn(const QString& root)
{
    return foldersIn(root).filter(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(QCoreApplication::applicationName()) + QStringLiteral("-")));
}

// A karaoke song's parts in a folder of their own: "song.mp3" of `seconds`,
// "song.cdg" of the packet writer, and archives made from them on request.
struct KaraokeParts {
    explicit KaraokeParts(double seconds = 1.0, int cdgPackets = 300)
    {
        mp3 = makeToneMp3(dir.filePath(QStringLiteral("song.mp3")), seconds);
        cdg = dir.filePath(QStringLiteral("song.cdg"));
        writeFile(cdg, cdgStream(cdgPackets));
    }
    QString archive(const QString& name, bool deflated = true, const QString& audioName = QStringLiteral("song.mp3"),
                    const QString& graphicsName = QStringLiteral("song.cdg")) const
    {
        const QString path = dir.filePath(name);
        writeZipWithPython(path, {{audioName, mp3, deflated}, {graphicsName, cdg, deflated}});
        return path;
    }
    QTemporaryDir dir;
    QString mp3;
    QString cdg;
};

} // namespace fenk::qtquick::testing
