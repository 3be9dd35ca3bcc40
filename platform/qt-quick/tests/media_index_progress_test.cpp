#include "platform/qt-quick/media_index_progress.h"
#include "platform/qt-quick/remote_media_jobs.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MediaIndexProgressText, FirstRuleThatApplies)
{
    const struct {
        const char* name;
        bool indexing;
        quint64 processed;
        quint64 total;
        QString status;
        QString want;
    } kCases[] = {
        {"counts while indexing", true, 120, 4000, {}, u"Loading Plax index: 120 of 4000 tracks"_s},
        {"processed equal to the total", true, 4000, 4000, {}, u"Loading Plax index: 4000 of 4000 tracks"_s},
        {"nothing processed yet", true, 0, 7, {}, u"Loading Plax index: 0 of 7 tracks"_s},
        {"a total of 0", true, 0, 0, {}, u"Plax indexer scanning media folders..."_s},
        {"processed above the total", true, 4001, 4000, {}, u"Plax indexer scanning media folders..."_s},
        {"a status text wins over the counts", true, 120, 4000, u"Loading rebuilt library..."_s,
         u"Loading rebuilt library..."_s},
        {"not indexing: the status text", false, 120, 4000, u"Library ready: 3 songs"_s, u"Library ready: 3 songs"_s},
        {"not indexing: an empty status text stays empty", false, 120, 4000, {}, QString()},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(mediaIndexProgressText(c.indexing, c.processed, c.total, c.status), c.want) << c.name;
}

TEST(MediaIndexRemoteJobCompletion, RecordOfTheOutcome)
{
    const struct {
        const char* name;
        QVariantMap outcome;
        QString state;
        int statusCode;
        QString resultStatus;
        QJsonObject result;
    } kCases[] = {
        {"a rebuild that succeeded",
         {{u"succeeded"_s, true}, {u"indexed"_s, 4000}, {u"rebuilt"_s, true}, {u"path"_s, u"/media/songs"_s}},
         u"succeeded"_s, 200, u"ok"_s,
         {{u"indexed"_s, 4000}, {u"rebuilt"_s, true}, {u"path"_s, u"/media/songs"_s}}},
        {"a rebuild that failed",
         {{u"succeeded"_s, false}, {u"indexed"_s, 0}, {u"rebuilt"_s, true}, {u"path"_s, u"/media/songs"_s}},
         u"failed"_s, 500, u"error"_s,
         {{u"indexed"_s, 0}, {u"rebuilt"_s, true}, {u"path"_s, u"/media/songs"_s}}},
        {"an outcome without \"succeeded\" failed", {{u"indexed"_s, 12}}, u"failed"_s, 500, u"error"_s,
         {{u"indexed"_s, 12}, {u"rebuilt"_s, false}, {u"path"_s, QString()}}},
        {"an empty outcome", {}, u"failed"_s, 500, u"error"_s,
         {{u"indexed"_s, 0}, {u"rebuilt"_s, false}, {u"path"_s, QString()}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const QJsonObject record = mediaIndexRemoteJobCompletion(c.outcome, u"Library ready: 4000 songs"_s);
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        EXPECT_EQ(record.keys(), (QStringList{u"completedAt"_s, u"message"_s, u"result"_s, u"resultStatus"_s,
                                              u"state"_s, u"status"_s, u"statusCode"_s}));
        EXPECT_EQ(record.value(u"state"_s).toString(), c.state);
        EXPECT_EQ(record.value(u"status"_s).toString(), c.state);
        EXPECT_TRUE(record.value(u"statusCode"_s).isDouble());
        EXPECT_EQ(record.value(u"statusCode"_s).toInt(), c.statusCode);
        EXPECT_EQ(record.value(u"resultStatus"_s).toString(), c.resultStatus);
        EXPECT_EQ(record.value(u"message"_s).toString(), u"Library ready: 4000 songs"_s);
        EXPECT_EQ(record.value(u"result"_s).toObject(), c.result);
        const QString completedAt = record.value(u"completedAt"_s).toString();
        EXPECT_TRUE(completedAt.endsWith(u'Z')) << completedAt.toStdString();
        EXPECT_EQ(completedAt.size(), 24) << "yyyy-MM-ddTHH:mm:ss.zzzZ: " << completedAt.toStdString();
        const QDateTime at = QDateTime::fromString(completedAt, Qt::ISODateWithMs);
        EXPECT_TRUE(at >= before && at <= after) << completedAt.toStdString();
    }
}

TEST(ApplyRemoteAppMediaJobCompletion, TheWaitingJobTakesOverTheRecord)
{
    const QJsonObject completion{{u"state"_s, u"succeeded"_s}, {u"statusCode"_s, 200}};
    const QJsonObject running{{u"id"_s, u"a"_s}, {u"state"_s, u"running"_s}, {u"kind"_s, u"rebuild"_s}};
    const QJsonObject other{{u"state"_s, u"queued"_s}};
    const struct {
        const char* name;
        QString jobId;
        QHash<QString, QJsonObject> want;
    } kCases[] = {
        {"a stored job keeps its own members and takes over the record's", u"a"_s,
         {{u"a"_s, {{u"id"_s, u"a"_s}, {u"state"_s, u"succeeded"_s}, {u"kind"_s, u"rebuild"_s}, {u"statusCode"_s, 200}}},
          {u"b"_s, other}}},
        {"an unknown id changes nothing", u"c"_s, {{u"a"_s, running}, {u"b"_s, other}}},
        {"an empty id changes nothing", QString(), {{u"a"_s, running}, {u"b"_s, other}}},
    };
    for (const auto& c : kCases) {
        QHash<QString, QJsonObject> jobs{{u"a"_s, running}, {u"b"_s, other}};
        QString jobId = c.jobId;
        applyRemoteAppMediaJobCompletion(jobs, jobId, completion);
        EXPECT_EQ(jobs, c.want) << c.name;
        EXPECT_EQ(jobId, c.jobId) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
