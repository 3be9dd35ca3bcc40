#include "core/api/tests/api_test_fixture.h"

#include "core/api/operation_api.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/session/tests/json_check_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

constexpr char kBatchRejected[] = "API parameter batch rejected; clear parameters before retry";

struct Reading {
    int code;
    std::string status;
    std::string message;
    std::string json;
    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& reading, std::ostream* out)
{
    *out << reading.code << ' ' << reading.status << " '" << reading.message << "' " << reading.json;
}

Reading read(fenk_core* core)
{
    return {fenk_api_status_code(core), fenk_api_status(core), fenk_api_message(core), fenk_api_result_json(core)};
}

const Reading kBeforeFirstDispatch{200, "ok", "", ""};

TEST(GenericOperationApi, NullCore)
{
    fenk_api_params_clear(nullptr);
    fenk_api_param_set(nullptr, "k", "v");
    EXPECT_EQ(fenk_api_dispatch(nullptr, "state"), 0);
    EXPECT_EQ(read(nullptr),
              (Reading{500, "error", "Invalid Fenk core", R"({"status":"error","message":"Invalid Fenk core"})"}));
}

TEST(GenericOperationApi, FreshThreadReadsTheDefaultResult)
{
    ApiCore core;
    EXPECT_EQ(read(core), kBeforeFirstDispatch);
    std::thread([&] { EXPECT_EQ(read(core), kBeforeFirstDispatch); }).join();
}

TEST(GenericOperationApi, DispatchStoresTheResultAndTheLastError)
{
    ApiCore core;
    core.addSong("one");
    struct Case {
        const char* row;
        bool openTransactionFirst;
        std::vector<std::pair<const char*, const char*>> parameters;
        const char* name;
        int wantReturn;
        Reading want;
        std::string wantLastError;
    };
    const Case cases[] = {
        {"search without a query", false, {}, "search", 0,
         {400, "error", "Missing parameter: query", R"({"status":"error","message":"Missing parameter: query"})"},
         "Missing parameter: query"},
        {"an unknown name", false, {}, "nope", 0,
         {404, "error", "Unknown operation: nope", R"({"status":"error","message":"Unknown operation: nope"})"},
         "Unknown operation: nope"},
        {"add_singer clears the last error", false, {{"name", "Ann"}}, "add_singer", 1,
         {200, "ok", "Singer added", R"({"status":"ok","singerId":1,"message":"Singer added"})"}, ""},
        {"an open transaction answers changed false, still 1", true, {{"name", "Bob"}}, "add_singer", 1,
         {200, "ok", "Singer was not added", R"({"status":"ok","changed":false,"message":"Singer was not added"})"},
         ""},
        {"a null value is the empty text", false, {{"query", nullptr}}, "search", 1,
         {200, "ok", "Search completed",
          R"({"status":"ok","count":1,"results":[{"id":1,"path":"/media/one.mp3","title":"one","artist":"Artist of one","format":"mp3","karaokeProvider":"","cdgPath":"/media/one.cdg"}]})"},
         ""},
        {"history operations reach the core's history", false, {}, "operator_history_cancel", 1,
         {200, "ok", "Operator transaction cancelled",
          R"({"status":"ok","changed":true,"message":"Operator transaction cancelled"})"},
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.row);
        if (row.openTransactionFirst) {
            ASSERT_EQ(fenk_operator_history_begin(core), 1);
        }
        fenk_api_params_clear(core);
        for (const auto& [key, value] : row.parameters) {
            fenk_api_param_set(core, key, value);
        }
        EXPECT_EQ(fenk_api_dispatch(core, row.name), row.wantReturn);
        EXPECT_EQ(read(core), row.want);
        EXPECT_EQ(std::string(fenk_last_error(core)), row.wantLastError);
    }
    EXPECT_EQ(fenk_singer_count(core), 1) << "the refused add changed nothing";
    EXPECT_EQ(fenk_operator_history_transaction_open(core), 0);
}

TEST(GenericOperationApi, ParametersStayStagedUntilCleared)
{
    ApiCore core;
    for (int at = 0; at < 5; ++at) {
        core.addSong("song" + std::to_string(at));
    }
    fenk_api_params_clear(core);
    fenk_api_param_set(core, "query", "song");
    fenk_api_param_set(core, "limit", "1");
    fenk_api_param_set(core, "limit", "3");
    ASSERT_EQ(fenk_api_dispatch(core, "search"), 1);
    EXPECT_EQ(nlohmann::json::parse(fenk_api_result_json(core)).at("count"), 3) << "the second value holds";
    ASSERT_EQ(fenk_api_dispatch(core, "search"), 1) << "dispatching does not consume the parameters";
    EXPECT_EQ(nlohmann::json::parse(fenk_api_result_json(core)).at("count"), 3);
    fenk_api_params_clear(core);
    EXPECT_EQ(fenk_api_dispatch(core, "search"), 0);
    EXPECT_EQ(fenk_api_message(core), std::string("Missing parameter: query"));
}

TEST(GenericOperationApi, ThreadsSeeOnlyWhatTheyStaged)
{
    ApiCore core;
    core.addSong("one");
    fenk_api_params_clear(core);
    fenk_api_param_set(core, "query", "one");
    ASSERT_EQ(fenk_api_dispatch(core, "search"), 1);
    const Reading mine = read(core);
    std::thread([&] {
        EXPECT_EQ(read(core), kBeforeFirstDispatch) << "another thread's result is not visible";
        EXPECT_EQ(fenk_api_dispatch(core, "search"), 0) << "nor its parameters";
        EXPECT_EQ(fenk_api_message(core), std::string("Missing parameter: query"));
    }).join();
    EXPECT_EQ(read(core), mine);
    ASSERT_EQ(fenk_api_dispatch(core, "search"), 1);
}

TEST(GenericOperationApi, RefusedParameterBlocksTheBatchUntilCleared)
{
    ApiCore core;
    struct Case {
        const char* row;
        std::string key;
        std::string value;
        std::string wantError;
        // The recorded failure: reason, length, expected, actual.
        std::array<std::uint64_t, 4> wantFirst;
    };
    const Case cases[] = {
        {"a key of 129 bytes", std::string(129, 'k'), "v", "API parameter key is too large", {6, 129, 128, 129}},
        {"a value of 32769 bytes", "k", std::string(32769, 'v'), "API parameter value is too large",
         {6, 32769, 32768, 32769}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.row);
        fenk_api_params_clear(core);
        fenk_api_param_set(core, "name", "Ann");
        fenk_api_param_set(core, row.key.c_str(), row.value.c_str());
        EXPECT_EQ(std::string(fenk_last_error(core)), row.wantError);
        // A second refusal does not replace the first in the record.
        fenk_api_param_set(core, std::string(200, 'x').c_str(), "v");
        EXPECT_EQ(fenk_api_dispatch(core, "add_singer"), 0);
        EXPECT_EQ(fenk_singer_count(core), 0);
        EXPECT_EQ(std::string(fenk_last_error(core)), kBatchRejected);
        const nlohmann::json reply = nlohmann::json::parse(fenk_api_result_json(core));
        EXPECT_EQ(fenk_api_status_code(core), 400);
        EXPECT_EQ(fenk_api_message(core), std::string(kBatchRejected));
        EXPECT_EQ(reply.at("status"), "error");
        EXPECT_EQ(reply.at("message"), kBatchRejected);
        const nlohmann::json& diagnostics = reply.at("primitiveDiagnostics");
        EXPECT_EQ(diagnostics.at("rejected"), 1);
        EXPECT_EQ(diagnostics.at("target"), 31);
        EXPECT_EQ((std::array<std::uint64_t, 4>{diagnostics.at("reason"), diagnostics.at("length"),
                                                diagnostics.at("expected"), diagnostics.at("actual")}),
                  row.wantFirst);
        EXPECT_TRUE(std::string(fenk_api_result_json(core)).ends_with("]}}")) << "the diagnostics close the reply";
        EXPECT_EQ(fenk_api_dispatch(core, "state"), 0) << "every name fails until cleared";
        fenk_api_params_clear(core);
        fenk_api_param_set(core, "name", "Ann");
        EXPECT_EQ(fenk_api_dispatch(core, "add_singer"), 1);
        EXPECT_EQ(fenk_singer_count(core), 1);
        fenk_api_dispatch(core, "reset_event");
    }
}

TEST(GenericOperationApi, NamesAndKeysAtTheirLimits)
{
    ApiCore core;
    fenk_api_params_clear(core);
    fenk_api_param_set(core, std::string(128, 'k').c_str(), std::string(32768, 'v').c_str());
    fenk_api_param_set(core, "", "ignored");
    fenk_api_param_set(core, nullptr, "ignored");
    EXPECT_EQ(std::string(fenk_last_error(core)), "");
    EXPECT_EQ(fenk_api_dispatch(core, "state"), 1) << "extra parameters are ignored once admitted";

    const std::string longName(129, 'n');
    EXPECT_EQ(fenk_api_dispatch(core, longName.c_str()), 0);
    EXPECT_EQ(read(core), (Reading{400, "error", "API operation name is too large",
                                   R"({"status":"error","message":"API operation name is too large"})"}));
    EXPECT_EQ(std::string(fenk_last_error(core)), "API operation name is too large");

    const std::string limitName = std::string(128, 'n');
    EXPECT_EQ(fenk_api_dispatch(core, limitName.c_str()), 0);
    EXPECT_EQ(fenk_api_status_code(core), 404) << "128 bytes reach the dispatcher";
}

TEST(GenericOperationApi, EmptyNameChangesNothing)
{
    ApiCore core;
    fenk_api_params_clear(core);
    ASSERT_EQ(fenk_api_dispatch(core, "nope"), 0);
    const Reading before = read(core);
    EXPECT_EQ(fenk_api_dispatch(core, ""), 0);
    EXPECT_EQ(fenk_api_dispatch(core, nullptr), 0);
    EXPECT_EQ(read(core), before);
    EXPECT_EQ(std::string(fenk_last_error(core)), "Unknown operation: nope");
}

TEST(GenericOperationApi, LibraryChangesRefreshTheSearchResults)
{
    ApiCore core;
    fenk_api_params_clear(core);
    for (const char* name : {"a", "b", "c"}) {
        fenk_api_param_set(core, "format", "mp3");
        fenk_api_param_set(core, "artist", "Al");
        fenk_api_param_set(core, "title", name);
        fenk_api_param_set(core, "path", (std::string("/m/") + name + ".mp3").c_str());
        ASSERT_EQ(fenk_api_dispatch(core, "add_song"), 1);
    }
    ASSERT_EQ(fenk_search_count(core), 3) << "the first up to 100 library songs";
    EXPECT_EQ(fenk_search_song_title(core, 2), std::string("c"));
    ASSERT_EQ(fenk_search(core, "b", 10), 1);
    fenk_api_params_clear(core);
    ASSERT_EQ(fenk_api_dispatch(core, "state"), 1);
    EXPECT_EQ(fenk_search_count(core), 1) << "a reading operation leaves them";
}

TEST(GenericOperationApi, DestroyForgetsOnlyThatCore)
{
    ApiCore kept;
    fenk_api_params_clear(kept);
    fenk_api_param_set(kept, "query", "x");
    fenk_core* gone = fenk_core_create();
    fenk_api_param_set(gone, "query", "x");
    ASSERT_EQ(fenk_api_dispatch(gone, "search"), 1);
    fenk_core_destroy(gone);
    fenk_core* next = fenk_core_create();
    EXPECT_EQ(read(next), kBeforeFirstDispatch) << "a new core inherits nothing";
    EXPECT_EQ(fenk_api_dispatch(next, "search"), 0);
    fenk_core_destroy(next);
    EXPECT_EQ(fenk_api_dispatch(kept, "search"), 1) << "the other core's parameters stay";
}

TEST(GenericOperationApi, ThreadingClass)
{
    struct Case {
        const char* row;
        std::string name;
        std::int64_t want;
    };
    const Case cases[] = {
        {"state", "state", 1},
        {"performance_probe", "performance_probe", 3},
        {"app_show_window", "app_show_window", 4},
        {"add_song", "add_song", 2},
        {"unknown", "nope", 0},
        {"empty", "", 0},
        {"128 bytes of a host prefix", "filler_" + std::string(121, 'x'), 4},
        {"129 bytes", "filler_" + std::string(122, 'x'), 0},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(fenk_operation_threading_class(row.name.c_str()), row.want) << row.row;
    }
    EXPECT_EQ(fenk_operation_threading_class(nullptr), 0);
}

TEST(GenericOperationApi, AdmittedParameterStringKeepsTheFirstRefusal)
{
    PrimitiveDiagnostics diagnostics{};
    EXPECT_EQ(detail::admitted_parameter_string(nullptr, 4, diagnostics), std::optional<std::string>(""));
    EXPECT_EQ(detail::admitted_parameter_string("abcd", 4, diagnostics), std::optional<std::string>("abcd"));
    EXPECT_EQ(diagnostics.rejected, 0u);
    EXPECT_EQ(detail::admitted_parameter_string("abcde", 4, diagnostics), std::nullopt);
    EXPECT_EQ(diagnostics.rejected, 1u);
    EXPECT_EQ(diagnostics.first.length, 5u);
    EXPECT_EQ(detail::admitted_parameter_string("abcdefgh", 6, diagnostics), std::nullopt);
    EXPECT_EQ(diagnostics.rejected, 1u) << "the second refusal is not kept";
    EXPECT_EQ(diagnostics.first.expected, 4u);
    EXPECT_EQ(detail::json_error_response("a\"b\xFF"), "{\"status\":\"error\",\"message\":\"a\\\"b\xEF\xBF\xBD\"}");
}

TEST(GenericOperationApi, EveryReplyParsesAsJsonAlsoUnderADecimalCommaLocale)
{
    ProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 is generated by scripts/setup";
    ApiCore core;
    core.addSong("one");
    std::vector<std::string> documents;
    const auto dispatch = [&](const char* name, std::vector<std::pair<const char*, const char*>> parameters) {
        fenk_api_params_clear(core);
        for (const auto& [key, value] : parameters) {
            fenk_api_param_set(core, key, value);
        }
        fenk_api_dispatch(core, name);
        documents.emplace_back(fenk_api_result_json(core));
    };
    dispatch("add_singer", {{"name", "Ann \"A\""}});
    dispatch("set_music_volume", {{"value", "0.3"}});
    dispatch("restore_history_entry", {{"playedAt", "1734412345.5"}, {"singer", "Ann"}, {"singerId", "1"}, {"songId", "1"}});
    dispatch("enqueue_for_singer", {{"singerId", "1"}, {"songId", "1"}});
    dispatch("set_music_volume", {{"value", "0,3"}});
    dispatch("search", {{"query", "one"}});
    dispatch("operations", {});
    dispatch("add\xC3", {});
    const std::string longKey(129, 'k');
    dispatch("state", {{longKey.c_str(), "x"}});
    dispatch("state", {});
    EXPECT_EQ(pythonJsonVerdict(documents), "ok " + std::to_string(documents.size()));
    EXPECT_NE(documents.back().find(R"("musicVolume":0.3})"), std::string::npos) << documents.back();
    EXPECT_NE(documents.back().find(R"("playedAt":1734412345.5,)"), std::string::npos) << documents.back();
}

} // namespace
} // namespace fenk::core::testing
