.pragma library

// The display rules on which the operator preview and the audience screen
// must agree before the back end or the media player has settled.

const kVideoExtensions = [".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi"];

// Minutes and two-digit seconds; there is no hour field, so an hour and a
// half reads 90:00. Negative times count as zero.
function timeLabel(milliseconds) {
    const total = Math.max(0, Math.floor(milliseconds / 1000));
    const minutes = Math.floor(total / 60);
    const seconds = total % 60;
    return minutes + ":" + (seconds < 10 ? "0" : "") + seconds;
}

// Only the end of the text counts, so the answer is ready before the media
// player has reported any tracks.
function mediaPathLooksVideo(path) {
    const text = String(path).toLowerCase();
    return kVideoExtensions.some(extension => text.endsWith(extension));
}
