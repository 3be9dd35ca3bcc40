#include "platform/qt-quick/media_preparation.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The media folder source functions; the recovery candidates against three
// real stores written by the test.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MediaFolderSources, FolderTexts)
{
    const struct {
        const char* name;
        QVariant got;
        QVariant want;
    } kCases[] = {
        {"a file URL in blanks gives its path as the candidate",
         normalizedMediaFolderCandidate(u" file:///media/songs/ "_s), u"/media/songs/"_s},
        {"... and the cleaned path", normalizedMediaFolderPath(u" file:///media/songs/ "_s), u"/media/songs"_s},
        {"a plain path is only trimmed as a candidate", normalizedMediaFolderCandidate(u"  /media/./songs/ "_s),
         u"/media/./songs/"_s},
        {"a URL of another scheme stays as typed", normalizedMediaFolderCandidate(u"http://host/songs"_s),
         u"http://host/songs"_s},
        {"a blank text has no path", normalizedMediaFolderPath(u"   "_s), QString()},
        {"/media/songs and /media/songs/ are one active source",
         activeMediaFolderSourceCount({u"/media/songs"_s, u"/media/songs/"_s}), 1},
        {"/Media/Songs is a second one",
         activeMediaFolderSourceCount({u"/media/songs"_s, u"/media/songs/"_s, u"/Media/Songs"_s}), 2},
        {"a file URL of the same folder is the same source",
         activeMediaFolderSourceCount({u"/media/songs"_s, u"file:///media/songs"_s}), 1},
        {"blank active texts count 0", activeMediaFolderSourceCount({QString(), u"  "_s}), 0},
        {"unique folders keep the first occurrence's place",
         normalizedUniqueMediaFolders({u"/b/"_s, u" "_s, u"/a"_s, u"/b"_s, u"file:///a/"_s}),
         QStringList{u"/b"_s, u"/a"_s}},
        {"blank active lists watch the trimmed primary folder alone",
         mediaFolderWatchTargets(u"  /media/songs/ "_s, {QString(), u" "_s}, true), QStringList{u"/media/songs/"_s}},
        {"active folders are watched normalised, without the primary",
         mediaFolderWatchTargets(u"/media/songs"_s, {u"/srv/a/"_s, u"/srv/b"_s, u"/srv/a"_s}, true),
         QStringList{u"/srv/a"_s, u"/srv/b"_s}},
        {"an unavailable folder has no watch targets",
         mediaFolderWatchTargets(u"/media/songs"_s, {u"/srv/a"_s}, false), QStringList{}},
        {"a blank primary without active folders watches nothing", mediaFolderWatchTargets(u" "_s, {}, true),
         QStringList{}},
        {"an unavailable folder asks to be opened", mediaFolderAttentionText(u"/media/songs"_s, false),
         u"Media folder unavailable - open Settings > Media"_s},
        {"a blank folder asks to be chosen, available or not", mediaFolderAttentionText(u"  "_s, true),
         u"Choose a media folder in Settings > Media"_s},
        {"an available folder needs no attention", mediaFolderAttentionText(u"/media/songs"_s, true), QString()},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(MediaFolderSources, SourceRowsCompareTheStoredTextsExactly)
{
    const QStringList stored{u"/media/songs"_s, u"/"_s, u"/media/songs/"_s, u"/Media/Songs"_s};
    const QVariantList rows = mediaFolderSourceRows(stored, {u"/media/songs"_s, u"/"_s}, u"/media/songs"_s);
    const struct {
        const char* name;
        QString rowName;
        bool active;
        bool primary;
    } kWant[] = {
        {"a folder is named by its last component", u"songs"_s, true, true},
        {"the root folder is named /", u"/"_s, true, false},
        {"a trailing separator names the row by its whole text, and it is neither active nor primary",
         u"/media/songs/"_s, false, false},
        {"case counts", u"Songs"_s, false, false},
    };
    ASSERT_EQ(rows.size(), std::size(kWant));
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        EXPECT_EQ(row, (QVariantMap{{u"index"_s, i},
                                    {u"path"_s, stored.at(i)},
                                    {u"name"_s, kWant[i].rowName},
                                    {u"active"_s, kWant[i].active},
                                    {u"primary"_s, kWant[i].primary}}))
            << kWant[i].name;
    }
    EXPECT_TRUE(mediaFolderSourceRows({}, {u"/a"_s}, u"/a"_s).isEmpty());
}

TEST(MediaFolderSources, RecoveryCandidatesEachOnceInTheirOrder)
{
    using Keys = std::vector<std::pair<const char*, QString>>;
    struct Case {
        const char* name;
        QString document;
        QString current;
        Keys stores[3];
        QStringList want;
    };
    const Case kCases[] = {
        {"document, current folder, then the keys of each store in turn",
         u"/event"_s,
         u"/current"_s,
         {{{"library/mediaFolder", u"/s1"_s}, {"Fenk.mediaFolder.v1", u"/s1-old"_s}, {"Oskalo.mediaFolder.v1", u"/s1-older"_s}},
          {{"library/mediaFolder", u"/s2"_s}},
          {{"Oskalo.mediaFolder.v1", u"/s3"_s}}},
         {u"/event"_s, u"/current"_s, u"/s1"_s, u"/s1-old"_s, u"/s1-older"_s, u"/s2"_s, u"/s3"_s}},
        {"a folder under both the current and the older key is listed once",
         {},
         {},
         {{{"library/mediaFolder", u"/media/songs"_s}, {"Fenk.mediaFolder.v1", u"/media/songs"_s}}, {}, {}},
         {u"/media/songs"_s}},
        {"blank texts and missing keys add nothing; file URLs become paths, uncleaned",
         u"  "_s,
         u"file:///media/songs/"_s,
         {{{"library/mediaFolder", u" /media/songs/ "_s}}, {{"Fenk.mediaFolder.v1", QString()}}, {}},
         {u"/media/songs/"_s}},
        {"the same folder in another spelling is another candidate",
         u"/media/songs"_s,
         u"/media/songs/"_s,
         {{}, {}, {{"library/mediaFolder", u"/media/songs"_s}}},
         {u"/media/songs"_s, u"/media/songs/"_s}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::vector<std::unique_ptr<QSettings>> stores;
        for (int i = 0; i < 3; ++i) {
            stores.push_back(std::make_unique<QSettings>(dir.filePath(u"store-%1.ini"_s.arg(i)), QSettings::IniFormat));
            for (const auto& [key, value] : c.stores[i])
                stores.back()->setValue(QLatin1String(key), value);
            stores.back()->sync();
        }
        EXPECT_EQ(recoveryMediaFolderCandidates(c.document, c.current, *stores[0], *stores[1], *stores[2]), c.want);
    }

    QStringList candidates{u"/kept"_s};
    addMediaFolderCandidate(candidates, u" /kept "_s);
    addMediaFolderCandidate(candidates, u"/kept/"_s);
    EXPECT_EQ(candidates, (QStringList{u"/kept"_s, u"/kept/"_s}));
}

} // namespace
} // namespace fenk::qtquick
