#include <cstdio>

#include "app/commands.h"

int cmdTag(const std::vector<std::string>&) {
    std::fprintf(stderr, "izel: this command is not available yet\n");
    return 1;
}
