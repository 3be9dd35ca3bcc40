#pragma once

#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <string_view>

namespace fenk::qtquick {

// The feature subsystems that implement operations of the operator state
// outside its own core. Used as an index: keep kFenkOperatorFeatureCount last.
enum class FenkOperatorFeature : std::size_t {
    Playback,         // transport, CD+G presentation, audio output and lyrics
    MediaPreparation, // media preparation, preload and preflight
    Library,          // library, search, media folders and the tag editor
    Settings,         // the operator settings store and hotkeys
    Shell,            // the application shell and start-up
    Filler,           // filler music and the soundboard
    Audience,         // the audience screen, appearance and ads
    RemoteRequests,   // the remote song-request server and its request log
    Profiles,         // DJ profiles, venues and profile security
    Recovery,         // session recovery
    Recording,        // the recording controller
    Audit,            // session history audit, statistics and exports
    Diagnostics,      // diagnostics, hardware registry and local control
    EventEditing,     // singers, rotation, queues, previews and undo
};
inline constexpr std::size_t kFenkOperatorFeatureCount = 14;

// The door through which the operator state hands one feature's operations
// to the code that implements them: the operation's name as the interface or
// the state calls it, and its arguments in declaration order.
class FenkFeatureSeam {
public:
    virtual ~FenkFeatureSeam() = default;

    // GUI thread only. The operation's result, or an invalid QVariant when it
    // has none; the state converts it to the declared result type.
    virtual QVariant invoke(std::string_view operation, const QVariantList& arguments) = 0;
};

} // namespace fenk::qtquick
