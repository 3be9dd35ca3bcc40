#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/documents/export_text.h"

#include <array>
#include <climits>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The order of the texts of one row; the accessors name their column.
enum Column : std::size_t {
    kPath,
    kFileName,
    kArtist,
    kTitle,
    kFormat,
    kCdgPath,
    kTextPath,
    kTextCdgPath,
    kCsvPath,
    kCsvFileName,
    kCsvArtist,
    kCsvTitle,
    kCsvFormat,
    kCsvCdgPath,
    kColumnCount,
};

using Row = std::array<std::string, kColumnCount>;

} // namespace

// Owns every text it hands out and nothing of the core, so an export can read
// it without the core's lock while the library changes.
struct fenk_library_export_snapshot {
    std::vector<Row> rows;
};

namespace {

// The part after the last forward or backward slash; the whole path when
// there is neither, so a Windows path from an imported event still names its
// file.
std::string_view fileNameOf(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

const char* column(const fenk_library_export_snapshot* snapshot, int row, Column which)
{
    if (snapshot == nullptr || row < 0 || static_cast<std::size_t>(row) >= snapshot->rows.size()) {
        return fenk::core::detail::kNeutralText;
    }
    return snapshot->rows[static_cast<std::size_t>(row)][which].c_str();
}

} // namespace

extern "C" {

fenk_library_export_snapshot* fenk_library_export_snapshot_create(fenk_core* core)
{
    if (core == nullptr) {
        return nullptr;
    }
    try {
        auto snapshot = std::make_unique<fenk_library_export_snapshot>();
        std::lock_guard lock(core->apiMutex);
        const auto songs = core->session.songs();
        // The count is read back as an int.
        if (songs.size() > static_cast<std::size_t>(INT_MAX)) {
            return nullptr;
        }
        snapshot->rows.reserve(songs.size());
        for (const fenk::core::Song& song : songs) {
            Row row;
            row[kPath] = song.path;
            row[kFileName] = std::string(fileNameOf(song.path));
            row[kArtist] = song.artist;
            row[kTitle] = song.title;
            row[kFormat] = song.format;
            row[kCdgPath] = song.cdgPath;
            row[kTextPath] = fenk::core::sanitizedExportText(row[kPath]);
            row[kTextCdgPath] = fenk::core::sanitizedExportText(row[kCdgPath]);
            row[kCsvPath] = fenk::core::csvCell(row[kPath]);
            row[kCsvFileName] = fenk::core::csvCell(row[kFileName]);
            row[kCsvArtist] = fenk::core::csvCell(row[kArtist]);
            row[kCsvTitle] = fenk::core::csvCell(row[kTitle]);
            row[kCsvFormat] = fenk::core::csvCell(row[kFormat]);
            row[kCsvCdgPath] = fenk::core::csvCell(row[kCdgPath]);
            snapshot->rows.push_back(std::move(row));
        }
        return snapshot.release();
    } catch (...) {
        return nullptr;
    }
}

int fenk_library_export_snapshot_count(const fenk_library_export_snapshot* snapshot)
{
    return snapshot == nullptr ? 0 : static_cast<int>(snapshot->rows.size());
}

const char* fenk_library_export_snapshot_path(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kPath);
}

const char* fenk_library_export_snapshot_artist(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kArtist);
}

const char* fenk_library_export_snapshot_title(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kTitle);
}

const char* fenk_library_export_snapshot_text_path(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kTextPath);
}

const char* fenk_library_export_snapshot_text_cdg_path(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kTextCdgPath);
}

const char* fenk_library_export_snapshot_csv_path(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvPath);
}

const char* fenk_library_export_snapshot_csv_filename(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvFileName);
}

const char* fenk_library_export_snapshot_csv_artist(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvArtist);
}

const char* fenk_library_export_snapshot_csv_title(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvTitle);
}

const char* fenk_library_export_snapshot_csv_format(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvFormat);
}

const char* fenk_library_export_snapshot_csv_cdg_path(const fenk_library_export_snapshot* snapshot, int row)
{
    return column(snapshot, row, kCsvCdgPath);
}

void fenk_library_export_snapshot_destroy(fenk_library_export_snapshot* snapshot)
{
    delete snapshot;
}

} // extern "C"
