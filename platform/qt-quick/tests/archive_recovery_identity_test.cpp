#include "platform/qt-quick/archive_recovery_identity.h"

#include "platform/qt-quick/karaoke_zip_preparation.h"
#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;

struct CoreRelease {
    void operator()(fenk_core* core) const { fenk_core_destroy(core); }
};

// Two archives of the same members, one deflated, one stored; made once.
struct Archives {
    KaraokeParts parts;
    QString first = parts.archive(u"first.zip"_s);
    QString second = parts.archive(u"second.zip"_s, false);
};

const Archives& archives()
{
    static const Archives made;
    return made;
}

// A core whose library holds both archive songs: one current entry, one
// queued entry and one history row, all karaoke ZIPs with their identity.
struct ArchiveCore {
    ArchiveCore()
    {
        const int firstSong = fenk_add_song(core.get(), first.toUtf8().constData(), "First", "A", "");
        const int secondSong = fenk_add_song(core.get(), second.toUtf8().constData(), "Second", "B", "");
        const int singer = fenk_add_singer(core.get(), "Ann");
        EXPECT_GT(firstSong, 0);
        EXPECT_GT(secondSong, 0);
        EXPECT_GT(fenk_enqueue_for_singer(core.get(), firstSong, singer), 0);
        EXPECT_GT(fenk_enqueue_for_singer(core.get(), secondSong, singer), 0);
        EXPECT_GT(fenk_enqueue_for_singer(core.get(), firstSong, singer), 0);
        // The first performance goes to the history when the second starts.
        EXPECT_EQ(fenk_advance_for_singer(core.get(), singer), 1);
        EXPECT_EQ(fenk_advance_for_singer(core.get(), singer), 1);
        EXPECT_EQ(fenk_history_count(core.get()), 1);
        EXPECT_EQ(fenk_queue_count(core.get()), 1);
        queuedId = fenk_queue_id(core.get(), 0);
    }
    std::unique_ptr<fenk_core, CoreRelease> core{fenk_core_create()};
    QString first = archives().first;
    QString second = archives().second;
    int queuedId = 0;
};

QJsonObject member(const QJsonValue& name, const QJsonValue& crc32, const QJsonValue& bytes)
{
    return {{u"name"_s, name}, {u"crc32"_s, crc32}, {u"bytes"_s, bytes}};
}

TEST(ArchiveRecoveryIdentity, ReadsTheCurrentEntrysIdentity)
{
    ArchiveCore f;
    const QJsonObject current = fenkCurrentArchiveMembers(f.core.get());
    EXPECT_EQ(current, fenkKaraokeZipIdentity(readPair(f.second)));
    EXPECT_EQ(current.value(u"audio"_s).toObject().value(u"name"_s).toString(), u"song.mp3"_s);

    const std::unique_ptr<fenk_core, CoreRelease> empty{fenk_core_create()};
    EXPECT_TRUE(fenkCurrentArchiveMembers(empty.get()).isEmpty()) << "no current entry";
    EXPECT_TRUE(fenkCurrentArchiveMembers(nullptr).isEmpty()) << "no core";
}

TEST(ArchiveRecoveryIdentity, ValidatesBeforeTheCoreSeesAnything)
{
    const QJsonObject live = [] {
        ArchiveCore f;
        return fenkCurrentArchiveMembers(f.core.get());
    }();
    const QJsonObject liveAudio = live.value(u"audio"_s).toObject();
    const QJsonObject liveGraphics = live.value(u"graphics"_s).toObject();
    const auto withAudio = [&](const QJsonObject& audio) {
        return QJsonObject{{u"audio"_s, audio}, {u"graphics"_s, liveGraphics}};
    };
    const auto withGraphics = [&](const QJsonObject& graphics) {
        return QJsonObject{{u"audio"_s, liveAudio}, {u"graphics"_s, graphics}};
    };
    const QJsonValue audioName = liveAudio.value(u"name"_s);
    const QJsonValue graphicsName = liveGraphics.value(u"name"_s);
    const QJsonValue audioCrc = liveAudio.value(u"crc32"_s);
    const QJsonValue audioBytes = liveAudio.value(u"bytes"_s);
    const QJsonValue graphicsCrc = liveGraphics.value(u"crc32"_s);
    const QJsonValue graphicsBytes = liveGraphics.value(u"bytes"_s);
    const QString name1024 = QString(1'020, u'a') + u".mp3"_s;
    const QString name1025 = QString(1'021, u'a') + u".mp3"_s;
    QJsonObject extraTop = live;
    extraTop.insert(u"path"_s, u"/x.zip"_s);
    QJsonObject extraMember = liveAudio;
    extraMember.insert(u"method"_s, 8);

    struct Case {
        const char* name;
        QJsonValue value;
        bool accepted;
    };
    const Case kCases[] = {
        {"the live identity", live, true},
        {"an absent key leaves the core alone", QJsonValue(QJsonValue::Undefined), true},
        {"null is refused", QJsonValue(QJsonValue::Null), false},
        {"an array is refused", QJsonArray{live}, false},
        {"an empty object is refused", QJsonObject{}, false},
        {"bytes of 512 MiB are accepted", withGraphics(member(graphicsName, graphicsCrc, 536'870'912.0)), true},
        {"bytes of 512 MiB and one are refused", withGraphics(member(graphicsName, graphicsCrc, 536'870'913.0)),
         false},
        {"a CRC-32 of 4,294,967,295 is accepted", withAudio(member(audioName, 4'294'967'295.0, audioBytes)), true},
        {"a CRC-32 of 2^32 is refused", withAudio(member(audioName, 4'294'967'296.0, audioBytes)), false},
        {"a CRC-32 of 12.5 is refused", withAudio(member(audioName, 12.5, audioBytes)), false},
        {"bytes of 12.5 are refused", withAudio(member(audioName, audioCrc, 12.5)), false},
        {"a negative CRC-32 is refused", withAudio(member(audioName, -1.0, audioBytes)), false},
        {"negative bytes are refused", withAudio(member(audioName, audioCrc, -1.0)), false},
        {"a CRC-32 as text is refused", withAudio(member(audioName, u"1"_s, audioBytes)), false},
        {"a name of 1,024 bytes is accepted", withAudio(member(name1024, audioCrc, audioBytes)), true},
        {"a name of 1,025 bytes is refused", withAudio(member(name1025, audioCrc, audioBytes)), false},
        {"a name of 1,024 bytes in two-byte letters is accepted",
         withAudio(member(QString(510, u'é') + u".mp3"_s, audioCrc, audioBytes)), true},
        {"a name of 1,025 bytes in two-byte letters is refused",
         withAudio(member(QString(510, u'é') + u"a.mp3"_s, audioCrc, audioBytes)), false},
        {"an empty name is refused", withAudio(member(u""_s, audioCrc, audioBytes)), false},
        {"a name holding U+0000 is refused", withAudio(member(u"so\u0000ng.mp3"_s, audioCrc, audioBytes)), false},
        {"a name as a number is refused", withAudio(member(7, audioCrc, audioBytes)), false},
        {"a third top-level key is refused", extraTop, false},
        {"a fourth member key is refused", withAudio(extraMember), false},
        {"a missing graphics member is refused", QJsonObject{{u"audio"_s, liveAudio}, {u"other"_s, liveAudio}},
         false},
    };
    for (const Case& c : kCases) {
        ArchiveCore f;
        const QJsonObject before = fenkCurrentArchiveMembers(f.core.get());
        EXPECT_EQ(fenkRestoreArchiveMembers(f.core.get(), FenkArchiveCurrentEntry, 0, c.value), c.accepted) << c.name;
        const QJsonObject after = fenkCurrentArchiveMembers(f.core.get());
        if (c.accepted && c.value.isObject())
            EXPECT_EQ(after, c.value.toObject()) << c.name;
        else
            EXPECT_EQ(after, before) << c.name << ": the core is untouched";
    }
}

TEST(ArchiveRecoveryIdentity, RestoresIntoEachKindOfEntry)
{
    struct Case {
        const char* name;
        int kind;
        bool useQueuedId;
        int index;
        bool accepted;
    };
    const Case kCases[] = {
        {"a queued entry by its id", FenkArchiveQueuedEntry, true, 0, true},
        {"an unknown queue entry id", FenkArchiveQueuedEntry, false, 987'654, false},
        {"the current entry, index ignored", FenkArchiveCurrentEntry, false, 41, true},
        {"the history row", FenkArchiveHistoryEntry, false, 0, true},
        {"a history row outside the history", FenkArchiveHistoryEntry, false, 1, false},
        {"another kind", 3, false, 0, false},
    };
    for (const Case& c : kCases) {
        ArchiveCore f;
        const QJsonObject identity = fenkKaraokeZipIdentity(readPair(f.first));
        const int index = c.useQueuedId ? f.queuedId : c.index;
        EXPECT_EQ(fenkRestoreArchiveMembers(f.core.get(), c.kind, index, identity), c.accepted) << c.name;
    }
    EXPECT_FALSE(fenkRestoreArchiveMembers(nullptr, FenkArchiveCurrentEntry, 0,
                                           fenkKaraokeZipIdentity(readPair(ArchiveCore().first))))
        << "no core";
}

} // namespace
} // namespace fenk::qtquick
