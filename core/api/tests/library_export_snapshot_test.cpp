#include "core/api/fenk_api.h"

#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::core {
namespace {

Song songAt(const std::string& path, const std::string& title, const std::string& cdgPath = {})
{
    Song song;
    song.path = path;
    song.title = title;
    song.artist = "Band, The";
    song.format = "mp3";
    song.cdgPath = cdgPath;
    return song;
}

TEST(LibraryExportSnapshot, RowsInLibraryOrderWithTheirPreparedForms)
{
    testing::ApiCore core;
    core.get()->session.addSong(songAt("/media/Rock/Song A.mp3", "=HYPERLINK(\"x\")", "/media/Rock/Song A.cdg"));
    core.get()->session.addSong(songAt("C:\\Karaoke\\Old\\Song B.mp3", "Plain"));
    core.get()->session.addSong(songAt("NoSeparator.mp3", "Line\nbreak"));
    core.get()->session.addSong(songAt("/media/Folder/", "Ends in a slash"));

    fenk_library_export_snapshot* snapshot = fenk_library_export_snapshot_create(core);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(fenk_library_export_snapshot_count(snapshot), 4);

    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    const Case kCases[] = {
        {"path as stored", fenk_library_export_snapshot_path(snapshot, 0), "/media/Rock/Song A.mp3"},
        {"artist as stored", fenk_library_export_snapshot_artist(snapshot, 0), "Band, The"},
        {"formula title unchanged as text", fenk_library_export_snapshot_title(snapshot, 0), "=HYPERLINK(\"x\")"},
        {"formula title neutralised as a cell", fenk_library_export_snapshot_csv_title(snapshot, 0),
         "\"'=HYPERLINK(\"\"x\"\")\""},
        {"artist with a comma is quoted", fenk_library_export_snapshot_csv_artist(snapshot, 0), "\"Band, The\""},
        {"file name after the last slash", fenk_library_export_snapshot_csv_filename(snapshot, 0), "Song A.mp3"},
        {"format cell", fenk_library_export_snapshot_csv_format(snapshot, 0), "mp3"},
        {"CD+G path as text", fenk_library_export_snapshot_text_cdg_path(snapshot, 0), "/media/Rock/Song A.cdg"},
        {"CD+G path as a cell", fenk_library_export_snapshot_csv_cdg_path(snapshot, 0), "/media/Rock/Song A.cdg"},
        {"file name after the last back-slash", fenk_library_export_snapshot_csv_filename(snapshot, 1), "Song B.mp3"},
        {"no CD+G path is empty", fenk_library_export_snapshot_csv_cdg_path(snapshot, 1), ""},
        {"path without a separator is its own file name",
         fenk_library_export_snapshot_csv_filename(snapshot, 2), "NoSeparator.mp3"},
        {"a line break is cleaned from the title cell", fenk_library_export_snapshot_csv_title(snapshot, 2),
         "Line break"},
        {"path ending in a slash has an empty file name",
         fenk_library_export_snapshot_csv_filename(snapshot, 3), ""},
        {"text path cleaned", fenk_library_export_snapshot_text_path(snapshot, 3), "/media/Folder/"},
        {"CSV path", fenk_library_export_snapshot_csv_path(snapshot, 1), "C:\\Karaoke\\Old\\Song B.mp3"},
        {"row past the end", fenk_library_export_snapshot_title(snapshot, 4), ""},
        {"negative row", fenk_library_export_snapshot_path(snapshot, -1), ""},
        {"null snapshot", fenk_library_export_snapshot_csv_title(nullptr, 0), ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }

    // The snapshot owns its texts: later library changes do not reach it.
    const char* title = fenk_library_export_snapshot_title(snapshot, 1);
    core.get()->session.addSong(songAt("/media/New.mp3", "New"));
    core.get()->session.addSong(songAt("C:\\Karaoke\\Old\\Song B.mp3", "Renamed"));
    EXPECT_EQ(fenk_library_export_snapshot_count(snapshot), 4);
    EXPECT_STREQ(title, "Plain");
    fenk_library_export_snapshot_destroy(snapshot);
}

TEST(LibraryExportSnapshot, EmptyLibraryAndNullHandles)
{
    testing::ApiCore core;
    fenk_library_export_snapshot* snapshot = fenk_library_export_snapshot_create(core);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(fenk_library_export_snapshot_count(snapshot), 0);
    EXPECT_STREQ(fenk_library_export_snapshot_path(snapshot, 0), "");
    fenk_library_export_snapshot_destroy(snapshot);

    EXPECT_EQ(fenk_library_export_snapshot_create(nullptr), nullptr);
    EXPECT_EQ(fenk_library_export_snapshot_count(nullptr), 0);
    fenk_library_export_snapshot_destroy(nullptr);
}

} // namespace
} // namespace fenk::core
