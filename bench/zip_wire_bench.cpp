// Throughput of the wire admissions: HTTP request framing on requests as
// phones send them, and the bounded JSON reader on song sidecars and an
// indexer manifest, beside nlohmann-json parsing the same bytes.

#include "core/primitives/bounded_json.h"
#include "core/primitives/extended_admission.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

const std::string kPhoneGet =
    "GET /api/songs?query=dancing%20queen&page=2 HTTP/1.1\r\n"
    "Host: 192.0.2.10:8080\r\n"
    "User-Agent: Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 "
    "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1\r\n"
    "Accept: application/json, text/plain, */*\r\n"
    "Accept-Language: en-GB,en;q=0.9\r\n"
    "Accept-Encoding: gzip, deflate\r\n"
    "Referer: http://192.0.2.10:8080/\r\n"
    "Connection: keep-alive\r\n"
    "Cookie: fenk_session=4f6c2b8e0d1a7c3e9b5f\r\n"
    "\r\n";

std::string phonePost()
{
    const std::string body =
        R"({"songId":18342,"singer":"Ana & Rui","partners":["Rui"],"key":-2,"tempo":1.0,"note":"for the birthday table"})";
    return "POST /api/requests HTTP/1.1\r\n"
           "Host: 192.0.2.10:8080\r\n"
           "User-Agent: Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like "
           "Gecko) Chrome/123.0 Mobile Safari/537.36\r\n"
           "Content-Type: application/json\r\n"
           "Origin: http://192.0.2.10:8080\r\n"
           "Accept: */*\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string sidecar()
{
    return R"({
  "schema": "fenk.song",
  "version": 1,
  "title": "Dancing Queen",
  "artist": "ABBA",
  "album": "Arrival",
  "year": 1976,
  "provider": "SF",
  "gainDb": -3.25,
  "tempo": 1.0,
  "key": 0,
  "tags": ["70s", "disco", "party", "duet-friendly"],
  "lyrics": {"source": "embedded", "offsetMs": -120, "language": "en"},
  "archive": {"audio": {"name": "ABBA - Dancing Queen.mp3", "crc32": 3735928559, "bytes": 8123456},
              "graphics": {"name": "ABBA - Dancing Queen.cdg", "crc32": 305419896, "bytes": 17280000}},
  "notes": "Crowd favourite \u2014 keep for the late set. Caf\u00e9 version in folder \"B\".",
  "played": [1713052800, 1714262400, 1715472000],
  "rating": 5
})";
}

std::string manifest()
{
    std::string text = R"({"schema":"fenk.index","version":3,"companionPolicy":"unicode17-nfd-simple-unique-v1","tracks":[)";
    for (int i = 0; i < 1500; ++i) {
        if (i != 0) {
            text += ',';
        }
        text += R"({"id":)" + std::to_string(i) + R"(,"path":"Karaoke/Disc )" + std::to_string(i / 20) +
                R"(/SF)" + std::to_string(1000 + i) + R"( - Artist )" + std::to_string(i) +
                R"( - Title \u00e9 )" + std::to_string(i) +
                R"(.zip","bytes":)" + std::to_string(4000000 + i * 17) +
                R"(,"duration":213.5,"cdg":true})";
    }
    text += R"(],"generation":41})";
    return text;
}

void httpFrame(benchmark::State& state, const std::string& request)
{
    for (auto _ : state) {
        const auto admission = fenk::core::admitHttpFrame(request, 65536, 16384, 8192);
        benchmark::DoNotOptimize(admission);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}

void boundedMember(benchmark::State& state, const std::string& text, const char* name)
{
    for (auto _ : state) {
        const auto value = fenk::core::boundedJsonMember(text, name);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmannParse(benchmark::State& state, const std::string& text, const char* name)
{
    for (auto _ : state) {
        const nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document.find(name));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmannAccept(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::accept(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void boundedString(benchmark::State& state, const std::string& literal)
{
    for (auto _ : state) {
        const auto value = fenk::core::boundedJsonString(literal);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * literal.size()));
}

const std::string kPost = phonePost();
const std::string kSidecar = sidecar();
const std::string kManifest = manifest();
const std::string kLiteral =
    R"("ABBA \u2014 Dancing Queen (Karaoke Version) \"SF\" Caf\u00e9 \ud83c\udfa4 and a plain tail of text")";

BENCHMARK_CAPTURE(httpFrame, phone_get, kPhoneGet);
BENCHMARK_CAPTURE(httpFrame, phone_post_json, kPost);
BENCHMARK_CAPTURE(boundedMember, sidecar, kSidecar, "rating");
BENCHMARK_CAPTURE(nlohmannParse, sidecar, kSidecar, "rating");
BENCHMARK_CAPTURE(nlohmannAccept, sidecar, kSidecar);
BENCHMARK_CAPTURE(boundedMember, manifest, kManifest, "generation");
BENCHMARK_CAPTURE(nlohmannParse, manifest, kManifest, "generation");
BENCHMARK_CAPTURE(nlohmannAccept, manifest, kManifest);
BENCHMARK_CAPTURE(boundedString, escaped_title, kLiteral);

} // namespace
