#include "cli.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return fenk_indexer::run(std::vector<std::string>(argv, argv + argc));
}
