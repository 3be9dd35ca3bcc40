#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer::data_tool {

struct Outcome {
    bool handled = false;
    int status = 0;
};

// The scripting commands `capabilities` and `data encode|decode|stats`,
// answered before the program's own subcommands. `args` starts after the
// program path.
Outcome run_for(std::vector<std::string> args, std::string_view tool, std::string_view version);

}  // namespace fenk_indexer::data_tool
