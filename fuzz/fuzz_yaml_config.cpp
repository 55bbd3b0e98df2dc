// Reading a configuration file and writing it back: any text either loads or fails with the
// store's own diagnostic (std::runtime_error), and whatever loads as a map is written as text
// that reads back as the same map. Arbitrary texts stored under a key round-trip the same way.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "text/base64.h"
#include "text/utf8.h"
#include "conf_store/read_conf_yaml.h"
#include "conf_store/yaml_writer.h"

namespace {

void round_trip(const Json& map) {
    const std::string written = yaml_text(map);
    Json again;
    try {
        again = parse_yaml(written);
    } catch (const std::runtime_error& e) {
        fuzz::fail(std::string("the written configuration does not load: ") + e.what() + "\n" + written);
    }
    fuzz::check(fuzz::same(again, map), "the written configuration reads back different:\n" + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Any text at all as a key and as a value, as `config` would store a token or keep a key.
    if (is_valid_utf8(text)) {
        Json map = Json::object();
        map["token"] = text;
        map[text] = "value";
        map["list"] = Json::array({text, Json::object({{"nested", text}})});
        round_trip(map);
    }

    Json conf;
    try {
        conf = parse_yaml(text);
    } catch (const std::runtime_error&) {
        return 0;  // the store's own diagnostic
    }
    if (!conf.is_object()) return 0;  // `config` refuses such a file and writes nothing
    round_trip(conf);

    // What `config` does with a loaded file: set the two keys, write, read back.
    conf["token"] = base64_encode(text);
    conf["api_type"] = "gitcode";
    round_trip(conf);

    // Lookups of any depth on what was loaded either find a value or fail with the store's error.
    const ReadConfYaml store("/nonexistent/conf.yaml", conf);
    for (const auto& [key, value] : conf.items()) {
        try {
            (void)store.get(key, "a", "b", true);
        } catch (const std::exception& e) {
            fuzz::check(std::string(e.what()).starts_with("read config failed: "),
                        std::string("lookup failed with ") + e.what());
        }
        (void)store.get(key, "", "b", false);
    }
    return 0;
}
