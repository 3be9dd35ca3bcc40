import QtQuick
import QtTest
import FenkQtQuick

TestCase {
    name: "Formatters"

    function test_timeLabel_data() {
        return [
            {tag: "zero", milliseconds: 0, want: "0:00"},
            {tag: "under a second rounds down", milliseconds: 999, want: "0:00"},
            {tag: "negative counts as zero", milliseconds: -5000, want: "0:00"},
            {tag: "five seconds", milliseconds: 5000, want: "0:05"},
            {tag: "one short of a minute", milliseconds: 59999, want: "0:59"},
            {tag: "one minute", milliseconds: 60000, want: "1:00"},
            {tag: "minute and five", milliseconds: 65000, want: "1:05"},
            {tag: "ten minutes", milliseconds: 600000, want: "10:00"},
            {tag: "one short of an hour", milliseconds: 3599999, want: "59:59"},
            {tag: "an hour has no hour field", milliseconds: 3600000, want: "60:00"},
            {tag: "an hour and a half", milliseconds: 5400000, want: "90:00"},
        ]
    }
    function test_timeLabel(row) {
        compare(FenkFormatters.timeLabel(row.milliseconds), row.want)
    }

    function test_mediaPathLooksVideo_data() {
        return [
            {tag: "upper-case mp4", path: "a.MP4", want: true},
            {tag: "mixed-case mkv", path: "b.Mkv", want: true},
            {tag: "m4v", path: "/media/c.m4v", want: true},
            {tag: "mov", path: "d.mov", want: true},
            {tag: "webm", path: "e.webm", want: true},
            {tag: "avi", path: "file:///x/f.avi", want: true},
            {tag: "audio", path: "c.mp3", want: false},
            {tag: "graphics", path: "c.cdg", want: false},
            {tag: "further extension", path: "d.mp4.zip", want: false},
            {tag: "query after the extension", path: "e.mp4?x", want: false},
            {tag: "empty path", path: "", want: false},
            {tag: "missing value", path: undefined, want: false},
        ]
    }
    function test_mediaPathLooksVideo(row) {
        compare(FenkFormatters.mediaPathLooksVideo(row.path), row.want)
    }
}
