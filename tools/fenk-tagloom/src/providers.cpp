#include "providers.h"

#include "rich.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::providers {

namespace {

// Only "code" is read by any logic; the other members describe the provider
// to the operator. The core keeps the same codes and names, in this order.
constexpr std::string_view kCatalogText = R"({"schemaVersion":1,"researchDate":"2026-10-04","providers":[
{"code":"SC","name":"Sound Choice","kind":"Recording label","basis":"Catalog code","source":"","evidence":"","note":"Keep disc/track numbers separate from the provider."},
{"code":"SF","name":"Sunfly","kind":"Recording label","basis":"Catalog code","source":"","evidence":"","note":"Sunfly has several series prefixes; SF identifies the label."},
{"code":"CB","name":"Chartbuster","kind":"Legacy disc catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"DK","name":"DK Karaoke","kind":"Legacy disc catalog","basis":"Community code","source":"","evidence":"","note":"DK and DAM are separate entries."},
{"code":"SBI","name":"SBI Karaoke","kind":"Recording catalog","basis":"Brand initials","source":"","evidence":"","note":"SBI reports that it ceased trading in 2025; its catalog continues through distribution partners."},
{"code":"ZM","name":"Zoom","kind":"Recording label","basis":"Community code","source":"","evidence":"","note":"Zoom has multiple disc series."},
{"code":"MRE","name":"Mr Entertainer","kind":"Recording label","basis":"Community code","source":"","evidence":"","note":"Digitop also distributes the SBI catalog; identify the track version."},
{"code":"KV","name":"Karaoke Version","kind":"Download service / producer","basis":"Resonel alias","source":"","evidence":"","note":"KV is an app alias here, not a verified universal catalog prefix."},
{"code":"KF","name":"KaraFun","kind":"Subscription service / producer","basis":"Resonel alias","source":"","evidence":"","note":"Related to Karaoke Version; the services remain distinct entries."},
{"code":"SYB","name":"Party Tyme / Sybersound","kind":"Recording label","basis":"Catalog code","source":"","evidence":"","note":"SYB follows disc catalogs; do not infer a recording from its streaming service alone."},
{"code":"PS","name":"Pocket Songs","kind":"Legacy disc catalog","basis":"Catalog code","source":"","evidence":"","note":"Pocket Songs series include separate Just Tracks and Screen Tracks names."},
{"code":"JT","name":"Just Tracks","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"PHM","name":"Pop Hits Monthly","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"THM","name":"Top Hits Monthly","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"MM","name":"Music Maestro","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"LG","name":"Legends","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"SGB","name":"Sweet Georgia Brown","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"PIO","name":"Pioneer","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"PR","name":"Priddis / Pro Sound","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"EZK","name":"Easy Karaoke","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"ASK","name":"All Star Karaoke","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"STS","name":"Stage Stars","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"CKA","name":"Capitol Karaoke Australia","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"KKN","name":"Karaokanta","kind":"Legacy / regional catalog","basis":"Community code","source":"","evidence":"","note":""},
{"code":"STW","name":"Sing to the World","kind":"Recording label","basis":"Community code","source":"","evidence":"","note":"Also distributes other brands; use the actual recording label when known."},
{"code":"SKG","name":"Sing King","kind":"Recording label / online video","basis":"Community code","source":"","evidence":"","note":"Community code, not a universal video-file identifier."},
{"code":"KCD","name":"Karaoke Cloud / Digitrax","kind":"Catalog service","basis":"Resonel alias","source":"","evidence":"","note":"Use a recording label such as CB instead when known."},
{"code":"SRY","name":"Stingray Karaoke","kind":"Catalog / subscription service","basis":"Resonel alias","source":"","evidence":"","note":"SRY is an Resonel alias; not a universal native song identifier."},
{"code":"SIG","name":"Singa","kind":"Multi-label subscription service","basis":"Resonel alias","source":"","evidence":"","note":"Carries multiple recording labels; a service name alone does not identify the recording."},
{"code":"TJ","name":"TJ Media","kind":"Regional karaoke system","basis":"Brand initials","source":"","evidence":"","note":"Korean karaoke system; native song numbers are separate."},
{"code":"KY","name":"KY Entertainment","kind":"Regional karaoke system","basis":"Brand initials","source":"","evidence":"","note":"Korean karaoke system; native song numbers are separate."},
{"code":"DAM","name":"DAM","kind":"Regional karaoke system","basis":"Brand name","source":"","evidence":"","note":"Japanese karaoke system; distinct from DK Karaoke."},
{"code":"JOY","name":"JOYSOUND","kind":"Regional karaoke system","basis":"Resonel alias","source":"","evidence":"","note":"JOY is an app alias, not a universal native song identifier."},
{"code":"MAG","name":"Magic Sing","kind":"Regional karaoke system","basis":"Resonel alias","source":"","evidence":"","note":"MAG is an app alias; hardware catalogs use their own song numbers."},
{"code":"KMD","name":"KaraokeMedia","kind":"Producer / catalog service","basis":"Resonel alias","source":"","evidence":"","note":"KMD is an app alias, not a verified universal disc prefix."},
{"code":"SAT","name":"Selectatrack","kind":"Retail / distribution service","basis":"Resonel alias","source":"","evidence":"","note":"Research redirected to Karaoke Downloads / Mr Entertainer. Prefer the original recording label when known."},
{"code":"BKD","name":"BuyKaraokeDownloads","kind":"Download service","basis":"Resonel alias","source":"","evidence":"","note":"BKD is an app alias; identify the recording label separately when known."}
]})";

bool asciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

const structured::Value& catalog()
{
    // A function-local static is initialised once; threads arriving during
    // the parse wait for it.
    static const structured::Value document = structured::Value::parse(kCatalogText);
    return document;
}

bool known(std::string_view code)
{
    const auto& providers = catalog()["providers"];
    return std::any_of(providers.begin(), providers.end(), [&](const structured::Value& record) {
        return record["code"].get_ref<const std::string&>() == code;
    });
}

std::optional<std::string> normalize(std::string_view value)
{
    if (utf8::findFault(value))
        return std::nullopt;
    const std::string_view code = utf8::trimSpace(value);
    if (code.empty() || code.size() > 3)
        return std::nullopt;
    std::string upper;
    for (const char c : code) {
        if (!asciiAlnum(c))
            return std::nullopt;
        upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return upper;
}

std::optional<std::string> from_tag(const Tag& tag)
{
    std::optional<std::string> code;
    bool seen = false;
    for (const auto& frame : tag.frames) {
        if (frame.id != "TXXX")
            continue;
        const auto record = rich::descriptor(frame);
        if (!record.ok() || record.value.first != kRecordDescription)
            continue;
        if (seen)
            return std::nullopt;
        seen = true;
        if (frame.flags[0] != 0 || frame.flags[1] != 0)
            return std::nullopt;
        code = normalize(record.value.second);
        if (!code)
            return std::nullopt;
    }
    return code;
}

bool has_record(const Tag& tag)
{
    for (const auto& frame : tag.frames) {
        if (frame.id != "TXXX")
            continue;
        const auto record = rich::descriptor(frame);
        if (record.ok() && record.value.first == kRecordDescription)
            return true;
    }
    return false;
}

std::pair<std::string, std::optional<std::string>> filename_parts(std::string_view stem)
{
    // Text that is not UTF-8 carries no code and is handed back as it came.
    const std::string_view s = utf8::findFault(stem) ? stem : utf8::trimSpace(stem);
    auto whole = [&] { return std::pair<std::string, std::optional<std::string>>(std::string(s), std::nullopt); };
    if (s.size() == stem.size() && utf8::findFault(stem))
        return whole();
    const std::size_t open = s.find('[');
    const std::size_t close = s.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        return whole();
    if (s.find('[', open + 1) != std::string_view::npos || s.find(']', close + 1) != std::string_view::npos)
        return whole();
    if (open != 0 && close + 1 != s.size())
        return whole();
    const std::string_view inner = s.substr(open + 1, close - open - 1);
    if (utf8::trimSpace(inner) != inner)
        return whole();
    auto code = normalize(inner);
    if (!code || !known(*code))
        return whole();
    const std::string joined = std::string(s.substr(0, open)) + std::string(s.substr(close + 1));
    const std::string_view rest = utf8::trimSpace(joined);
    if (rest.empty())
        return whole();
    return {std::string(rest), std::move(code)};
}

} // namespace fenk_tagloom::providers
