// izel demo [DIR]: makes the demo home (songs, playlists, a disc image) once.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/demo_library.h"
#include "app/help.h"

namespace {

// Beside the build when the program runs from its build tree; otherwise in
// the current folder.
std::string defaultDemoFolder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string tree = IZEL_BUILD_TREE;
    if (n > 0 && std::string(self, static_cast<std::size_t>(n)).rfind(tree + "/", 0) == 0)
        return tree + "/demo";
    return "izel-demo";
}

}  // namespace

int cmdDemo(const std::vector<std::string>& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0].rfind("-", 0) == 0)) {
        printCommandUsage("demo", stderr);
        return 2;
    }
    return makeDemoHome(args.empty() ? defaultDemoFolder() : args[0], stdout, stderr);
}
