#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace {

std::string read(int root, const std::string& key, int& exists) {
    std::string value = "untouched";
    EXPECT_EQ(registryReadKey(root, key, exists, value), OKAY);
    return value;
}

}  // namespace

TEST(Registry, WriteCreatesTheHiveAndKeysReadBackCaseInsensitively) {
    SettingsSandbox sandbox;
    int exists = 1;
    read(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\a", exists);
    EXPECT_EQ(exists, 0);
    const std::string tricky = "quote \" backslash \\ line\nbreak \xC3\xA9";
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\a", tricky), OKAY);
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\empty", ""), OKAY);
    EXPECT_EQ(read(HKEY_CURRENT_USER, "software\\izel\\A", exists), tricky);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(read(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\empty", exists), "");
    EXPECT_EQ(exists, 1);
    EXPECT_TRUE(std::filesystem::exists(sandbox.userHive()));
    EXPECT_FALSE(std::filesystem::exists(sandbox.machineHive()));
}

TEST(Registry, RootsWithoutAHiveFail) {
    SettingsSandbox sandbox;
    int exists = 0;
    std::string value;
    EXPECT_EQ(registryReadKey(HKEY_CLASSES_ROOT, "x", exists, value), NOT_OKAY);
    EXPECT_EQ(registryWriteKey(HKEY_USERS, "x", "1"), NOT_OKAY);
}

TEST(Registry, DamagedLinesReadAsNotSetAndSurviveARewrite) {
    SettingsSandbox sandbox;
    const std::string damaged =
        "; hive\n"
        "[good]\n@=\"1\"\n"
        "[truncated]\n@=\"25\n"
        "[bad escape]\n@=\"a\\qb\"\n"
        "[no value]\n"
        "garbage line\n"
        "[cut header";
    sandbox.writeFile(sandbox.userHive(), damaged);
    int exists = 0;
    EXPECT_EQ(read(HKEY_CURRENT_USER, "good", exists), "1");
    for (const char* key : {"truncated", "bad escape", "no value", "cut header"}) {
        read(HKEY_CURRENT_USER, key, exists);
        EXPECT_EQ(exists, 0) << key;
    }
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "truncated", "256"), OKAY);
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "new", "x"), OKAY);
    EXPECT_EQ(read(HKEY_CURRENT_USER, "truncated", exists), "256");
    EXPECT_EQ(read(HKEY_CURRENT_USER, "good", exists), "1");
    // Every line the damaged hive held is still there.
    std::string rewritten = sandbox.readFile(sandbox.userHive());
    for (const char* line :
         {"[good]", "@=\"25", "@=\"a\\qb\"", "[no value]", "garbage line", "[cut header"}) {
        EXPECT_NE(rewritten.find(line), std::string::npos) << line;
    }
}

TEST(Registry, UnwritableFolderFailsWithAReason) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write anywhere";
    SettingsSandbox sandbox;
    std::filesystem::create_directories(sandbox.root() / "config");
    std::filesystem::permissions(sandbox.root() / "config", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
    std::string why;
    EXPECT_EQ(registryWriteKey(HKEY_CURRENT_USER, "k", "v", &why), NOT_OKAY);
    EXPECT_NE(why.find("config/iZEL"), std::string::npos) << why;
    std::filesystem::permissions(sandbox.root() / "config", std::filesystem::perms::owner_all);
}

TEST(Registry, ConfigFolderThatIsAFileFailsWithAReason) {
    SettingsSandbox sandbox;
    sandbox.writeFile(sandbox.root() / "config", "not a folder");
    std::string why;
    EXPECT_EQ(registryWriteKey(HKEY_CURRENT_USER, "k", "v", &why), NOT_OKAY);
    EXPECT_FALSE(why.empty());
}

// Two processes and three threads write their own keys and a shared key while
// reading the shared key: every read gives a value some writer wrote in full,
// and no writer's last value is lost.
TEST(Registry, ConcurrentWritersAndReadersNeverSeeTornOrLostValues) {
    SettingsSandbox sandbox;
    constexpr int kRounds = 60;
    auto valueOf = [](int writer, int round) {
        // Long enough that a torn read would show.
        std::string body(1500, static_cast<char>('a' + writer));
        return std::to_string(writer) + ":" + std::to_string(round) + ":" + body;
    };
    auto wellFormed = [&](const std::string& v) {
        size_t c1 = v.find(':'), c2 = v.find(':', c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            return false;
        return v == valueOf(std::stoi(v.substr(0, c1)), std::stoi(v.substr(c1 + 1, c2 - c1 - 1)));
    };
    auto work = [&](int writer) {
        int bad = 0;
        for (int round = 0; round < kRounds; ++round) {
            const std::string value = valueOf(writer, round);
            if (registryWriteKey(HKEY_CURRENT_USER, "own" + std::to_string(writer), value) != OKAY)
                ++bad;
            if (registryWriteKey(HKEY_CURRENT_USER, "shared", value) != OKAY)
                ++bad;
            int exists = 0;
            std::string seen;
            if (registryReadKey(HKEY_CURRENT_USER, "shared", exists, seen) != OKAY)
                ++bad;
            if (exists && !wellFormed(seen))
                ++bad;
        }
        return bad;
    };

    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        ::_exit(work(4) == 0 ? 0 : 1);

    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int writer = 1; writer <= 3; ++writer) {
        threads.emplace_back([&, writer] { bad += work(writer); });
    }
    for (auto& t : threads)
        t.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(bad.load(), 0);
    for (int writer = 1; writer <= 4; ++writer) {
        int exists = 0;
        EXPECT_EQ(read(HKEY_CURRENT_USER, "own" + std::to_string(writer), exists),
                  valueOf(writer, kRounds - 1));
    }
}
