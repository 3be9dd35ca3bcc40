// Operation requests as the song-request server would pass them on, against
// a small event with an operator history: whatever the bytes, the dispatcher
// answers, and its reply is one JSON object (valid UTF-8 included) whose
// first member is "status" and agrees with the result's status.
//
// Input: fields separated by line feeds; the first is the operation name,
// then keys and values in turn.

#include "core/session/operations.h"

#include "core/session/operator_history.h"
#include "core/session/session.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

fenk::core::OperationRequest requestOf(std::string_view text)
{
    fenk::core::OperationRequest request;
    std::string key;
    bool first = true;
    bool haveKey = false;
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view field = text.substr(0, end);
        if (first) {
            request.name = field;
            first = false;
        } else if (!haveKey) {
            key = field;
            haveKey = true;
        } else {
            request.parameters[key] = field;
            haveKey = false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fenk::core::OperationRequest request =
        requestOf(std::string_view(reinterpret_cast<const char*>(data), size));
    // Folder scans and the storage probe would walk or fill the disk.
    if (fenk::core::operationThreadingClass(request.name) == 3) {
        return 0;
    }
    fenk::core::Session session;
    fenk::core::Song song;
    song.path = "/m/K\xE4se.mp3";
    song.title = "K\xE4se \"live\"";
    session.addSong(song);
    session.addSinger("Ann");
    session.enqueueForSinger(1, 1);
    fenk::core::OperatorHistory history(fenk::core::kMaxOperatorHistoryActions);
    for (fenk::core::OperatorHistory* attached : {&history, static_cast<fenk::core::OperatorHistory*>(nullptr)}) {
        const fenk::core::OperationResult result = fenk::core::dispatchCoreOperation(session, attached, request);
        nlohmann::ordered_json reply;
        try {
            reply = nlohmann::ordered_json::parse(result.json);
        } catch (const nlohmann::json::exception&) {
            std::abort();
        }
        if (!reply.is_object() || reply.empty() || reply.begin().key() != "status" ||
            reply.begin().value() != result.status) {
            std::abort();
        }
        if ((result.status == "ok") != (result.statusCode == 200)) {
            std::abort();
        }
    }
    return 0;
}
