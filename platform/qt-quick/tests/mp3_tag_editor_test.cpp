#include "platform/qt-quick/mp3_tags.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>

// MP3 tag reading and writing over files made by ffmpeg and over copies of
// the public tag samples, and the operator state's file editor over real
// folders.
namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Makes a short MP3 with ffmpeg: the ID3v2 version (0 for none) and
// whether an ID3v1 tag follows the audio.
void makeMp3(const QString& path, int id3v2Version, bool id3v1, const QString& title = u"Old Title"_s)
{
    QStringList arguments{u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"sine=frequency=440:sample_rate=22050"_s, u"-t"_s, u"0.6"_s, u"-c:a"_s, u"libmp3lame"_s,
                          u"-id3v2_version"_s, QString::number(id3v2Version), u"-write_id3v1"_s,
                          id3v1 ? u"1"_s : u"0"_s};
    if (id3v2Version == 0 && !id3v1)
        arguments << u"-map_metadata"_s << u"-1"_s << u"-write_xing"_s << u"0"_s;
    else
        arguments << u"-metadata"_s << u"title="_s + title << u"-metadata"_s << u"artist=Old Artist"_s;
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(u"ffmpeg"_s, arguments);
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString ffprobeTitle(const QString& path)
{
    return run(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format_tags=title"_s, u"-of"_s,
                              u"default=noprint_wrappers=1:nokey=1"_s, path});
}

QString mutagenTitle(const QString& path)
{
    return run(u"/usr/bin/python3"_s,
               {u"-c"_s, u"import sys; from mutagen.id3 import ID3; print(ID3(sys.argv[1]).get('TIT2', ''))"_s, path});
}

// The ten bytes of an ID3v2.3 header announcing a tag body of `size` bytes.
QByteArray id3Header(quint32 size)
{
    QByteArray header("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        header.append(char((size >> shift) & 0x7F));
    return header;
}

qint64 peakResidentKiB()
{
    const QByteArray status = test::readBytes(u"/proc/self/status"_s);
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class Mp3Tags : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(Mp3Tags, SavingANewTitleKeepsEveryByteFromTheAudioOn)
{
    const struct {
        const char* name;
        int id3v2;
        bool id3v1;
    } kCases[] = {
        {"ID3v2.3 with ID3v1", 3, true},
        {"ID3v2.3 alone", 3, false},
        {"ID3v2.4 with ID3v1", 4, true},
        {"ID3v2.4 alone", 4, false},
        {"no tag at all", 0, false},
    };
    const bool mutagen = test::haveMutagen();
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const QString file = path(QString::fromLatin1(row.name).replace(u' ', u'_') + u".mp3"_s);
        makeMp3(file, row.id3v2, row.id3v1);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        const Id3TagReadResult before = readId3Tag(file);
        ASSERT_TRUE(before.ok) << before.tag.value(u"error"_s).toString().toStdString();
        EXPECT_EQ(before.tag.value(u"title"_s).toString(), row.id3v2 ? u"Old Title"_s : QString());
        EXPECT_EQ(before.audioOffset > 0, row.id3v2 > 0);
        const QByteArray old = test::readBytes(file);

        QString error;
        ASSERT_TRUE(writeId3Tag(file, {{u"title"_s, u"New Title"_s}, {u"artist"_s, u"Old Artist"_s}}, &error))
            << error.toStdString();
        const Id3TagReadResult after = readId3Tag(file);
        ASSERT_TRUE(after.ok);
        EXPECT_EQ(after.tag.value(u"title"_s).toString(), u"New Title"_s);
        EXPECT_EQ(after.tag.value(u"artist"_s).toString(), u"Old Artist"_s);
        const QByteArray now = test::readBytes(file);
        EXPECT_TRUE(now.mid(after.audioOffset) == old.mid(before.audioOffset)) << "audio and trailing bytes differ";
        EXPECT_EQ(now.endsWith(old.right(128)), true);
        EXPECT_EQ(now.right(128).startsWith("TAG"), row.id3v1);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(ffprobeTitle(file), u"New Title"_s);
        if (mutagen) {
            EXPECT_EQ(mutagenTitle(file), u"New Title"_s);
        }
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList({u"*.tmp-*"_s}, QDir::Files | QDir::Hidden).size(), 0);
    }
}

TEST_F(Mp3Tags, WhichFilesAreCandidates)
{
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool candidate;
    } kCases[] = {
        {"upper-case suffix, never opened", "missing.MP3", {}, true},
        {"ID3 header", "tagged.bin", id3Header(0) + QByteArray(20, '\0'), true},
        {"MPEG frame header", "frame.bin", QByteArray("\xFF\xFB\x90\x00", 4), true},
        {"bitrate index 15", "bad-bitrate.bin", QByteArray("\xFF\xFB\xF0\x00", 4), false},
        {"free bitrate, reserved sample rate", "free.bin", QByteArray("\xFF\xFB\x0C\x00", 4), false},
        {"reserved layer", "layer.bin", QByteArray("\xFF\xF9\x90\x00", 4), false},
        {"three bytes only", "short.bin", QByteArray("\xFF\xFB\x90", 3), false},
        {"text", "notes.txt", "karaoke night", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const QString file = path(QString::fromLatin1(row.file));
        if (!row.bytes.isEmpty())
            test::writeBytes(file, row.bytes);
        EXPECT_EQ(fileEditorMp3Candidate(file), row.candidate);
    }
}

TEST_F(Mp3Tags, AnOversizedTagIsRefusedFromItsHeaderAlone)
{
    const struct {
        const char* name;
        qint64 announced;
        bool refused;
    } kCases[] = {
        {"200 MiB", 200ll * 1024 * 1024, true},
        {"one byte over the library's bound", 16ll * 1024 * 1024 + 1, true},
        {"exactly the library's bound", 16ll * 1024 * 1024, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const QString file = path(u"big.mp3"_s);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(id3Header(quint32(row.announced)));
            // Sparse: the announced tag is really there, as zeros.
            ASSERT_TRUE(out.resize(10 + row.announced + 4096));
        }
        const qint64 peakBefore = peakResidentKiB();
        const Id3TagReadResult read = readId3Tag(file);
        QString error;
        const bool written = writeId3Tag(file, {{u"title"_s, u"x"_s}}, &error);
        const qint64 grownKiB = peakResidentKiB() - peakBefore;
        if (row.refused) {
            EXPECT_FALSE(read.ok);
            EXPECT_EQ(read.tag.value(u"error"_s).toString(), u"Invalid TagLoom input buffer"_s);
            EXPECT_FALSE(written);
            EXPECT_EQ(error, u"Invalid TagLoom input buffer"_s);
            EXPECT_LT(grownKiB, 8 * 1024) << "the announced tag was read into memory";
        } else {
            EXPECT_NE(read.tag.value(u"error"_s).toString(), u"Invalid TagLoom input buffer"_s);
        }
        if (row.refused) {
            EXPECT_EQ(QFileInfo(file).size(), 10 + row.announced + 4096);
        }
        QFile::remove(file);
    }
    // A header the library refuses outright is refused the same way.
    const QString broken = path(u"broken.mp3"_s);
    test::writeBytes(broken, QByteArray("ID3\x03\x00\x00\x80\x80\x80\x80", 10) + QByteArray(64, '\0'));
    const Id3TagReadResult read = readId3Tag(broken);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.tag.value(u"error"_s).toString(), u"Invalid TagLoom input buffer"_s);
}

TEST_F(Mp3Tags, AFileThatGrowsDuringTheSaveIsLeftAlone)
{
    const QString file = path(u"growing.mp3"_s);
    makeMp3(file, 3, false);
    // Enough audio that the copy takes a while.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write(QByteArray(48 * 1024 * 1024, '\x55'));
    }
    const QByteArray original = test::readBytes(file);
    QProcess writer;
    writer.start(u"/bin/sh"_s, {u"-c"_s, u"while :; do printf x >> \"$0\"; done"_s, file});
    ASSERT_TRUE(writer.waitForStarted());
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo(file).size() > original.size(); }));
    QString error;
    const bool written = writeId3Tag(file, {{u"title"_s, u"New Title"_s}}, &error);
    writer.kill();
    writer.waitForFinished();
    EXPECT_FALSE(written);
    EXPECT_EQ(error, u"MP3 changed during metadata editing; replacement cancelled"_s);
    // Only the writer's own bytes were added: the file was not replaced.
    const QByteArray now = test::readBytes(file);
    EXPECT_TRUE(now.startsWith(original));
    EXPECT_EQ(now.mid(original.size()).count('x'), now.size() - original.size());
    EXPECT_EQ(readId3Tag(file).tag.value(u"title"_s).toString(), u"Old Title"_s);
    EXPECT_EQ(QDir(dir.path()).entryList({u"*.tmp-*"_s}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Mp3Tags, EverySampleIsReadOrRefusedCleanlyAndASaveKeepsItsAudio)
{
    QStringList samples;
    for (const char* suite : {"tag-samples-mutagen", "tag-samples-taglib"}) {
        const QDir folder(QDir::current().absoluteFilePath(u"../shared/testdata/"_s + QLatin1String(suite)));
        const QDir beside(u"/work/shared/testdata/"_s + QLatin1String(suite));
        const QDir& use = folder.exists() ? folder : beside;
        for (const QString& name : use.entryList({u"*.mp3"_s}, QDir::Files))
            samples.append(use.filePath(name));
    }
    if (samples.isEmpty())
        GTEST_SKIP() << "../shared/testdata/tag-samples-* not found";
    int saved = 0;
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        const QString copy = path(QFileInfo(sample).fileName());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(sample, copy));
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Id3TagReadResult before = readId3Tag(copy);
        if (!before.ok) {
            EXPECT_FALSE(before.tag.value(u"error"_s).toString().isEmpty());
            continue;
        }
        const QByteArray old = test::readBytes(copy);
        QString error;
        if (!writeId3Tag(copy, {{u"title"_s, u"Sample Title"_s}}, &error)) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(test::readBytes(copy), old);
            continue;
        }
        ++saved;
        const Id3TagReadResult after = readId3Tag(copy);
        ASSERT_TRUE(after.ok);
        EXPECT_EQ(after.tag.value(u"title"_s).toString(), u"Sample Title"_s);
        EXPECT_TRUE(test::readBytes(copy).mid(after.audioOffset) == old.mid(before.audioOffset));
    }
    EXPECT_GT(saved, 10);
}

TEST_F(Mp3Tags, TheProviderComesFromTheTagElseFromTheFileName)
{
    const QString named = path(u"Queen - Bohemian Rhapsody [SC].mp3"_s);
    makeMp3(named, 3, false);
    const QString plain = path(u"Queen - Bohemian Rhapsody.mp3"_s);
    makeMp3(plain, 3, false);
    const Id3TagReadResult fromName = readId3Tag(named);
    EXPECT_EQ(fromName.tag.value(u"karaokeProvider"_s).toString(), u"SC"_s);
    EXPECT_EQ(fromName.tag.value(u"karaokeProviderSource"_s).toString(), u"filename"_s);
    const Id3TagReadResult none = readId3Tag(plain);
    EXPECT_EQ(none.tag.value(u"karaokeProvider"_s).toString(), QString());
    EXPECT_EQ(none.tag.value(u"karaokeProviderSource"_s).toString(), QString());
    if (test::haveMutagen()) {
        test::tagProvider(plain, u"SF"_s);
        const Id3TagReadResult fromTag = readId3Tag(plain);
        EXPECT_EQ(fromTag.tag.value(u"karaokeProvider"_s).toString(), u"SF"_s);
        EXPECT_EQ(fromTag.tag.value(u"karaokeProviderSource"_s).toString(), u"metadata"_s);
    }
}

// ---- the file editor of the operator state

class FileEditor : public Mp3Tags {
protected:
    QStringList listedNames() const
    {
        QStringList names;
        for (const QVariant& row : state.fileEditorRows())
            names.append(row.toMap().value(u"name"_s).toString());
        return names;
    }
    State state;
};

TEST_F(FileEditor, ListsOnlyReadableMp3FilesOfTheFolderInNameOrder)
{
    const QString folder = path(u"Karaoke"_s);
    QDir().mkpath(folder + u"/sub"_s);
    makeMp3(folder + u"/b.mp3"_s, 3, false);
    makeMp3(folder + u"/A.mp3"_s, 3, false);
    test::writeBytes(folder + u"/frame.bin"_s, QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(400, '\0'));
    test::writeBytes(folder + u"/notes.txt"_s, "not audio");
    test::writeBytes(folder + u"/.hidden.mp3"_s, "hidden");
    test::writeBytes(folder + u"/sub/deep.mp3"_s, "deep");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u"/fifo.mp3"_s).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u"/fifo.bin"_s).constData(), 0644), 0);
    const QString outside = path(u"outside.mp3"_s);
    makeMp3(outside, 3, false);
    ASSERT_TRUE(QFile::link(outside, folder + u"/link.mp3"_s));

    const struct {
        const char* name;
        QString argument;
    } kCases[] = {
        {"plain path", folder},
        {"file URL", QUrl::fromLocalFile(folder).toString()},
        {"path with spaces around", u"  "_s + folder + u"/  "_s},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        state.loadFileEditorFolder(row.argument);
        EXPECT_EQ(listedNames(), (QStringList{u"A.mp3"_s, u"b.mp3"_s, u"frame.bin"_s, u"link.mp3"_s}));
        EXPECT_EQ(state.fileEditorFolder(), folder);
        EXPECT_EQ(state.fileEditorStatus(), u"4 MP3 files"_s);
        EXPECT_EQ(state.status(), u"MP3 Tag Editor loaded Karaoke"_s);
        const QVariantMap first = state.fileEditorRows().value(0).toMap();
        EXPECT_EQ(first.value(u"path"_s).toString(), folder + u"/A.mp3"_s);
        EXPECT_FALSE(first.value(u"size"_s).toString().isEmpty());
        EXPECT_FALSE(first.value(u"modified"_s).toString().isEmpty());
    }
}

TEST_F(FileEditor, RefusedFoldersKeepThePreviousListing)
{
    const QString folder = path(u"Karaoke"_s);
    QDir().mkpath(folder);
    makeMp3(folder + u"/A.mp3"_s, 3, false);
    const QString linked = path(u"linked"_s);
    ASSERT_TRUE(QFile::link(folder, linked));
    state.loadFileEditorFolder(folder);
    ASSERT_EQ(listedNames(), QStringList{u"A.mp3"_s});
    for (const QString& argument : {linked, folder + u"/A.mp3"_s, path(u"missing"_s), QString()}) {
        SCOPED_TRACE(argument.toStdString());
        state.loadFileEditorFolder(argument);
        EXPECT_EQ(state.fileEditorStatus(), u"Choose a readable folder"_s);
        EXPECT_EQ(state.status(), u"Choose a readable folder"_s);
        EXPECT_EQ(listedNames(), QStringList{u"A.mp3"_s});
    }
    const QString empty = path(u"empty"_s);
    QDir().mkpath(empty);
    state.loadFileEditorFolder(empty);
    EXPECT_EQ(state.fileEditorStatus(), u"0 MP3 files"_s);
}

TEST_F(FileEditor, SelectingPreviewingAndSaving)
{
    const QString folder = path(u"Karaoke"_s);
    QDir().mkpath(folder);
    makeMp3(folder + u"/A.mp3"_s, 3, false);
    makeMp3(folder + u"/untagged.mp3"_s, 0, false);
    state.loadFileEditorFolder(folder);
    ASSERT_EQ(listedNames(), (QStringList{u"A.mp3"_s, u"untagged.mp3"_s}));

    // Listing leaves nothing selected.
    EXPECT_FALSE(state.saveFileEditorTag(u"T"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(state.fileEditorStatus(), u"Select an MP3 before saving"_s);
    EXPECT_EQ(state.status(), u"Select an MP3 before saving"_s);

    EXPECT_EQ(state.fileEditorTagPreview(1), u"No ID3 text fields detected"_s);
    EXPECT_EQ(state.fileEditorTagPreview(0), u"Title: Old Title\nArtist: Old Artist"_s);
    EXPECT_EQ(state.fileEditorTagPreview(2), QString());
    EXPECT_EQ(state.fileEditorTagPreview(-1), QString());
    EXPECT_TRUE(state.fileEditorTag().isEmpty());

    for (int outside : {-1, 2}) {
        state.selectFileEditorFile(outside);
        EXPECT_TRUE(state.fileEditorTag().isEmpty());
        EXPECT_EQ(state.fileEditorStatus(), u"Select an MP3 before saving"_s);
    }
    state.selectFileEditorFile(0);
    EXPECT_EQ(state.fileEditorStatus(), u"Editing A.mp3"_s);
    EXPECT_EQ(state.fileEditorTag().value(u"index"_s).toInt(), 0);
    EXPECT_EQ(state.fileEditorTag().value(u"title"_s).toString(), u"Old Title"_s);

    EXPECT_TRUE(state.saveFileEditorTag(u"New Title"_s, u"New Artist"_s, u"Album"_s, u"1999"_s, u"3"_s, u"Pop"_s,
                                        u"Kept"_s));
    EXPECT_EQ(state.fileEditorStatus(), u"Saved A.mp3"_s);
    EXPECT_EQ(state.status(), u"Saved A.mp3"_s);
    EXPECT_EQ(state.fileEditorTag().value(u"title"_s).toString(), u"New Title"_s);
    EXPECT_EQ(state.fileEditorTag().value(u"comment"_s).toString(), u"Kept"_s);
    EXPECT_EQ(ffprobeTitle(folder + u"/A.mp3"_s), u"New Title"_s);

    state.hideFileEditor();
    EXPECT_FALSE(state.fileEditorVisible());
    EXPECT_EQ(state.status(), u"MP3 Tag Editor hidden"_s);
    state.showFileEditor();
    EXPECT_TRUE(state.fileEditorVisible());
    EXPECT_EQ(state.status(), u"MP3 Tag Editor visible"_s);
    EXPECT_EQ(listedNames(), (QStringList{u"A.mp3"_s, u"untagged.mp3"_s}));
    EXPECT_EQ(state.fileEditorTag().value(u"index"_s).toInt(), 0);
}

TEST_F(FileEditor, AFileThatIsOrBecameASymbolicLinkIsNotSaved)
{
    const QString folder = path(u"Karaoke"_s);
    QDir().mkpath(folder);
    const QString outside = path(u"outside.mp3"_s);
    makeMp3(outside, 3, false);
    makeMp3(folder + u"/becomes-link.mp3"_s, 3, false);
    ASSERT_TRUE(QFile::link(outside, folder + u"/link.mp3"_s));
    const QByteArray outsideBytes = test::readBytes(outside);
    state.loadFileEditorFolder(folder);
    ASSERT_EQ(listedNames(), (QStringList{u"becomes-link.mp3"_s, u"link.mp3"_s}));

    const struct {
        const char* name;
        int row;
        std::function<void()> between;
    } kCases[] = {
        {"listed as a link", 1, nullptr},
        {"replaced by a link after selection",
         0,
         [&] {
             QFile::remove(folder + u"/becomes-link.mp3"_s);
             QFile::link(outside, folder + u"/becomes-link.mp3"_s);
         }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        state.selectFileEditorFile(row.row);
        // Reading through the link is fine.
        EXPECT_EQ(state.fileEditorTag().value(u"title"_s).toString(), u"Old Title"_s);
        if (row.between)
            row.between();
        EXPECT_FALSE(state.saveFileEditorTag(u"Hijacked"_s, {}, {}, {}, {}, {}, {}));
        EXPECT_EQ(state.fileEditorStatus(), u"MP3 is a symbolic link; open the file it points to and save that"_s);
        EXPECT_EQ(test::readBytes(outside), outsideBytes);
        EXPECT_TRUE(QFileInfo(folder + u"/"_s + listedNames().value(row.row)).isSymLink());
        EXPECT_EQ(state.fileEditorTag().value(u"title"_s).toString(), u"Old Title"_s);
    }
}

TEST_F(FileEditor, TheFirstShowListsThePrimaryMediaFolder)
{
    const QString folder = path(u"Songs"_s);
    QDir().mkpath(folder);
    makeMp3(folder + u"/A.mp3"_s, 3, false);
    Access::mediaFolders(state).mediaFolder = folder;
    state.showFileEditor();
    EXPECT_TRUE(state.fileEditorVisible());
    EXPECT_EQ(state.status(), u"MP3 Tag Editor loaded Songs"_s);
    EXPECT_EQ(listedNames(), QStringList{u"A.mp3"_s});
}

} // namespace
} // namespace fenk::qtquick
