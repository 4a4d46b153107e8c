/*
 * Tests the registry-style settings store, whose hive files SettingsSandbox places in a scratch
 * folder. The tests cover reading and writing keys, case-insensitive lookup, damaged and
 * hand-edited hives, hive checks, unreadable targets, and concurrent writers in threads and a
 * forked process. A missing key reads as exists 0 with OKAY, while HKEY_CLASSES_ROOT and
 * HKEY_USERS answer NOT_OKAY. Writes keep lines they cannot parse, follow symbolic links, keep the
 * hive's permissions and sweep their own leftover temporary copies. registryUpdate runs a
 * read-modify-write edit under a lock, so increments from several processes add up.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace {

// Seeds "untouched" and requires OKAY, so every use also checks that a missing key is not an
// error.
std::string read(int root, const std::string& key, int& exists) {
    std::string value = "untouched";
    EXPECT_EQ(registryReadKey(root, key, exists, value), OKAY);
    return value;
}

}  // namespace

TEST(Registry, WriteCreatesTheHiveAndKeysReadBackCaseInsensitively) {
    SettingsSandbox sandbox;
    int exists = 1;
    // With no hive yet, the key reads as not set.
    read(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\a", exists);
    EXPECT_EQ(exists, 0);
    // Quote, backslash and newline must survive the hive's quoting, and the trailing non-ASCII
    // bytes must come back unchanged.
    const std::string tricky = "quote \" backslash \\ line\nbreak \xC3\xA9";
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\a", tricky), OKAY);
    // An empty value is set, not absent: it reads back with exists 1.
    ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\empty", ""), OKAY);
    // Lookup ignores case in the key path.
    EXPECT_EQ(read(HKEY_CURRENT_USER, "software\\izel\\A", exists), tricky);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(read(HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\empty", exists), "");
    EXPECT_EQ(exists, 1);
    // Writing a current-user key creates only the user hive.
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
    // After [good], each block is broken a different way: an unclosed value, an unknown escape, a
    // header without a value, a stray line, and a header without its closing bracket.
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
    // Writing a damaged key sets it afresh and keeps the other damaged lines in the file.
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

// What a hive check says of a hive: nothing for one that reads as written
// (or is missing), the file and its first line not understood otherwise.
TEST(Registry, ACheckNamesTheHiveAndItsFirstDamagedLine) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no hive
        int damagedLine;   // 0: clean
    };
    // Lines count from 1 and only the first bad one is named; a byte-order mark, CRLF, blank lines
    // and ; comments are clean, and a second @= line in one key is damage.
    const Case cases[] = {
        {"no hive", nullptr, 0},
        {"written and commented", "; hive\n\n[a]\n@=\"1\"\n; superseded: x\n[b]\n@=\"\"\n", 0},
        {"CRLF and a byte-order mark", "\xEF\xBB\xBF[a]\r\n@=\"1\"\r\n", 0},
        {"text before the first key", "garbage\n[a]\n@=\"1\"\n", 1},
        {"a truncated value", "[a]\n@=\"1\"\n[b]\n@=\"25\n", 4},
        {"a damaged header", "[a]\n@=\"1\"\n[b\n@=\"2\"\n", 3},
        {"stray bytes in a key", "[a]\n\x01\x02\n@=\"1\"\n", 2},
        {"a second value", "[a]\n@=\"1\"\n@=\"2\"\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsSandbox sandbox;
        std::filesystem::create_directories(sandbox.userHive().parent_path());
        if (c.text != nullptr)
            std::ofstream(sandbox.userHive(), std::ios::binary) << c.text;
        std::string problem = "untouched";
        // Even a damaged hive answers OKAY; the damage goes in problem, which is cleared to ""
        // when clean.
        ASSERT_EQ(registryCheckHive(HKEY_CURRENT_USER, problem), OKAY);
        if (c.damagedLine == 0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem, sandbox.userHive().string() + ": line " +
                                   std::to_string(c.damagedLine) + " cannot be understood");
    }
    SettingsSandbox sandbox;
    // A folder at the hive's name still answers OKAY, with a message that starts with the hive
    // path.
    std::filesystem::create_directories(sandbox.userHive());
    std::string problem;
    ASSERT_EQ(registryCheckHive(HKEY_CURRENT_USER, problem), OKAY);
    EXPECT_EQ(problem.rfind(sandbox.userHive().string() + ": ", 0), 0u) << problem;
    // HKEY_USERS has no hive, so the check itself fails.
    EXPECT_EQ(registryCheckHive(HKEY_USERS, problem), NOT_OKAY);
}

TEST(Registry, UnwritableFolderFailsWithAReason) {
    // root ignores the permission bits, so the write would succeed and prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write anywhere";
    SettingsSandbox sandbox;
    std::filesystem::create_directories(sandbox.root() / "config");
    // config is made read-and-enter only, so nothing can be created under it, and the reason must
    // name the path below it.
    std::filesystem::permissions(sandbox.root() / "config", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
    std::string why;
    EXPECT_EQ(registryWriteKey(HKEY_CURRENT_USER, "k", "v", &why), NOT_OKAY);
    EXPECT_NE(why.find("config/iZEL"), std::string::npos) << why;
    // Full owner rights are restored; without write permission, the files inside config could not
    // be removed.
    std::filesystem::permissions(sandbox.root() / "config", std::filesystem::perms::owner_all);
}

TEST(Registry, ConfigFolderThatIsAFileFailsWithAReason) {
    SettingsSandbox sandbox;
    // A file where the config folder goes blocks creating the hive's folder, so the write fails
    // and gives a reason.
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
    // A value is writer, round and 1500 copies of a writer's letter, e.g. writer 2, round 5 gives
    // "2:5:" then 1500 'c's.
    auto valueOf = [](int writer, int round) {
        // Long enough that a torn read would show.
        std::string body(1500, static_cast<char>('a' + writer));
        return std::to_string(writer) + ":" + std::to_string(round) + ":" + body;
    };
    // A value is whole only if rebuilding it from its own writer and round gives it back exactly;
    // a mix of two writes or a cut-off value fails.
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

    // The child runs writer 4 and passes its count back only through its exit status, since its
    // memory is separate; _exit skips the child's gtest teardown.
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
    // Each writer's own key must hold its last round, 59, so no other writer's rewrite dropped it.
    for (int writer = 1; writer <= 4; ++writer) {
        int exists = 0;
        EXPECT_EQ(read(HKEY_CURRENT_USER, "own" + std::to_string(writer), exists),
                  valueOf(writer, kRounds - 1));
    }
}

namespace {

namespace fs = std::filesystem;

// Two keys under one parent; kOther shows that writing kKey leaves its neighbour intact.
constexpr const char* kKey = "SOFTWARE\\iZEL\\1\\300\\settings\\removeOriginal";
constexpr const char* kOther = "SOFTWARE\\iZEL\\1\\300\\settings\\conversionFormat";

// Adds a CR before every LF, e.g. "a\nb\n" becomes "a\r\nb\r\n".
std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Drops every CR, acting as the conversion of a hive to LF after a write.
std::string withoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Reads a key in a thread of its own; a read that blocks for a second counts
// as hung (the test then opens the FIFO for writing, which lets it finish).
bool readAnswersAtOnce(const SettingsSandbox& sandbox, int& exists, std::string& why) {
    auto read = std::async(std::launch::async, [&] {
        std::string value;
        return registryReadKey(HKEY_CURRENT_USER, kKey, exists, value, &why);
    });
    // A plain read of a FIFO would block until a writer appears, so a read still waiting after a
    // second counts as hung.
    if (read.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
        return read.get() == OKAY;
    // O_NONBLOCK keeps this open from waiting; with the reader blocked it succeeds and releases
    // that read, so the future can be joined.
    int fd = ::open(sandbox.userHive().c_str(), O_WRONLY | O_NONBLOCK);
    read.wait();
    if (fd >= 0)
        ::close(fd);
    return false;
}

struct HiveCase {
    const char* name;
    // Puts the hive (or what stands in its place) on disk.
    std::function<void(SettingsSandbox&)> prepare;
    // The value of kKey before anything is written ("" for not set).
    const char* before;
    // Written to kKey when not null.
    const char* written;
    // Applied to the hive's text after the write (a user's repair).
    std::function<std::string(const std::string&)> repair;
    // Further checks on the files, when given.
    std::function<void(SettingsSandbox&)> check;
};

}  // namespace

// Hand-edited and odd hive files: what reads back, what a write does to them.
TEST(Registry, HandEditedAndOddHiveFiles) {
    // Two keys after a comment line: kKey set to "1" and kOther to "2".
    const std::string plain =
        std::string("; hive\n[") + kKey + "]\n@=\"1\"\n[" + kOther + "]\n@=\"2\"\n";
    // The second key of `plain` reads as well as the first.
    auto otherReads = [](SettingsSandbox&) {
        int exists = 0;
        EXPECT_EQ(read(HKEY_CURRENT_USER, kOther, exists), "2");
        EXPECT_EQ(exists, 1);
    };
    const HiveCase cases[] = {
        {"CRLF line ends", [&](SettingsSandbox& s) { s.writeFile(s.userHive(), withCrlf(plain)); },
         "1", nullptr, nullptr, otherReads},
        {"byte-order mark before the first key",
         [&](SettingsSandbox& s) {
             s.writeFile(s.userHive(), "\xEF\xBB\xBF[" + std::string(kKey) + "]\n@=\"1\"\n");
         },
         "1", nullptr, nullptr, nullptr},
        {"byte-order mark and CRLF",
         [&](SettingsSandbox& s) { s.writeFile(s.userHive(), "\xEF\xBB\xBF" + withCrlf(plain)); },
         "1", nullptr, nullptr, otherReads},
        {"a CRLF hive's set is not undone by converting the file to LF",
         [&](SettingsSandbox& s) { s.writeFile(s.userHive(), withCrlf(plain)); }, "1", "0",
         withoutCr, otherReads},
        // The fault the issue saw: a header the old reader could not parse,
        // repaired after the write, brought the old value back.
        {"a damaged duplicate block repaired after the set",
         [&](SettingsSandbox& s) {
             // Two blocks for kKey, the second with an unclosed value: the write must supersede
             // both, so closing that quote afterwards cannot bring "1" back.
             s.writeFile(s.userHive(),
                         std::string("[") + kKey + "]\n@=\"1\"\n[" + kKey + "]\n@=\"1\n");
         },
         "1", "0",
         [](const std::string& text) {
             std::string repaired = text;
             size_t at = repaired.find("@=\"1\n");
             if (at != std::string::npos)
                 repaired.replace(at, 5, "@=\"1\"\n");
             return repaired;
         },
         nullptr},
        {"a header missing its bracket, repaired after the set",
         [&](SettingsSandbox& s) {
             // Without its bracket the header is not a key, so kKey reads as not set; once the
             // bracket is restored after the write, "0" must still win.
             s.writeFile(s.userHive(), std::string("[") + kKey + "\n@=\"1\"\n");
         },
         "", "0",
         [](const std::string& text) {
             std::string repaired = text;
             size_t at = repaired.find(std::string(kKey) + "\n");
             if (at != std::string::npos)
                 repaired.insert(at + std::string(kKey).size(), "]");
             return repaired;
         },
         nullptr},
        {"a damaged value line before the set, repaired after it",
         [&](SettingsSandbox& s) {
             // The unclosed value reads as not set; the write keeps it only as a "; superseded:"
             // comment, so repairing it does not revive "1".
             s.writeFile(s.userHive(), std::string("[") + kKey + "]\n@=\"1\n");
         },
         "", "0",
         [](const std::string& text) {
             std::string repaired = text;
             size_t at = repaired.find("@=\"1\n");
             if (at != std::string::npos)
                 repaired.replace(at, 5, "@=\"1\"\n");
             return repaired;
         },
         [](SettingsSandbox& s) {
             // The damaged line is kept, as a comment.
             EXPECT_NE(s.readFile(s.userHive()).find("; superseded: @=\"1"), std::string::npos);
         }},
        {"a symbolic link: written through to its target, the link stays",
         [&](SettingsSandbox& s) {
             s.writeFile(s.root() / "dotfiles" / "user.reg", plain);
             fs::create_directories(s.userHive().parent_path());
             // The relative link resolves from the hive's folder to root/dotfiles/user.reg, which
             // must get the new value and keep kOther's.
             fs::create_symlink("../../dotfiles/user.reg", s.userHive());
         },
         "1", "0", nullptr,
         [](SettingsSandbox& s) {
             EXPECT_TRUE(fs::is_symlink(s.userHive()));
             EXPECT_NE(s.readFile(s.root() / "dotfiles" / "user.reg").find("@=\"0\""),
                       std::string::npos);
             EXPECT_NE(s.readFile(s.root() / "dotfiles" / "user.reg").find("@=\"2\""),
                       std::string::npos);
         }},
        {"a dangling symbolic link: the write creates its target",
         [&](SettingsSandbox& s) {
             fs::create_directories(s.root() / "dotfiles");
             fs::create_directories(s.userHive().parent_path());
             // The target folder exists but the file does not; the write creates the file and
             // leaves the link in place.
             fs::create_symlink(s.root() / "dotfiles" / "user.reg", s.userHive());
         },
         "", "0", nullptr,
         [](SettingsSandbox& s) {
             EXPECT_TRUE(fs::is_symlink(s.userHive()));
             EXPECT_TRUE(fs::is_regular_file(s.root() / "dotfiles" / "user.reg"));
         }},
        {"temporary copies left by a crash are swept by the next write",
         [&](SettingsSandbox& s) {
             s.writeFile(s.userHive(), plain);
             // Leftovers named after the hive plus ".tmp." and two numbers are removed; another
             // hive's "other.reg.tmp.1.2" must be left.
             s.writeFile(s.userHive().string() + ".tmp.999999.1", "half a hive");
             s.writeFile(s.userHive().string() + ".tmp.1.2", "");
             s.writeFile(s.userHive().parent_path() / "other.reg.tmp.1.2", "not ours");
         },
         "1", "0", nullptr,
         [](SettingsSandbox& s) {
             int temps = 0;
             for (const auto& entry : fs::directory_iterator(s.userHive().parent_path()))
                 temps += entry.path().filename().string().rfind("user.reg.tmp.", 0) == 0;
             EXPECT_EQ(temps, 0);
             EXPECT_TRUE(fs::exists(s.userHive().parent_path() / "other.reg.tmp.1.2"));
         }},
        {"a written hive keeps the permissions it had",
         [&](SettingsSandbox& s) {
             s.writeFile(s.userHive(), plain);
             // Mode 0640 must still be on the hive after the write.
             fs::permissions(s.userHive(), fs::perms(0640));
         },
         "1", "0", nullptr,
         [](SettingsSandbox& s) {
             EXPECT_EQ(fs::status(s.userHive()).permissions() & fs::perms::all, fs::perms(0640));
         }},
    };
    for (const HiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox;
        c.prepare(sandbox);
        int exists = -1;
        // Each case reads, optionally writes, optionally rewrites the text by hand, then reads
        // again; a key not set compares as "".
        std::string value = read(HKEY_CURRENT_USER, kKey, exists);
        EXPECT_EQ(exists ? value : "", c.before);
        std::string expected = c.before;
        if (c.written != nullptr) {
            std::string why;
            ASSERT_EQ(registryWriteKey(HKEY_CURRENT_USER, kKey, c.written, &why), OKAY) << why;
            expected = c.written;
        }
        if (c.repair)
            sandbox.writeFile(sandbox.userHive(), c.repair(sandbox.readFile(sandbox.userHive())));
        value = read(HKEY_CURRENT_USER, kKey, exists);
        EXPECT_EQ(exists ? value : "", expected);
        if (c.check)
            c.check(sandbox);
    }
}

// What is not a readable regular file at the hive's name answers at once:
// every key not set, with a reason; a write fails with a reason and leaves
// it alone.
TEST(Registry, UnreadableHiveReadsAsNotSetAtOnce) {
    struct Case {
        const char* name;
        std::function<void(SettingsSandbox&)> prepare;
    };
    const Case cases[] = {
        {"a FIFO",
         [](SettingsSandbox& s) {
             fs::create_directories(s.userHive().parent_path());
             // Opening a FIFO to read would block until a writer came; readAnswersAtOnce fails the
             // case if that happens.
             ASSERT_EQ(::mkfifo(s.userHive().c_str(), 0600), 0);
         }},
        {"a folder", [](SettingsSandbox& s) { fs::create_directories(s.userHive()); }},
        {"a file where the config folder should be",
         [](SettingsSandbox& s) { s.writeFile(s.root() / "config", "x"); }},
        {"a link to itself",
         [](SettingsSandbox& s) {
             fs::create_directories(s.userHive().parent_path());
             // A link to itself cannot be resolved, so nothing is readable at the hive's name.
             fs::create_symlink(s.userHive(), s.userHive());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox;
        c.prepare(sandbox);
        int exists = -1;
        std::string why;
        // Each target must answer within a second with OKAY, exists 0 and a reason; a write then
        // fails with its own reason.
        ASSERT_TRUE(readAnswersAtOnce(sandbox, exists, why));
        EXPECT_EQ(exists, 0);
        EXPECT_FALSE(why.empty());
        std::string writeWhy;
        EXPECT_EQ(registryWriteKey(HKEY_CURRENT_USER, kKey, "1", &writeWhy), NOT_OKAY);
        EXPECT_FALSE(writeWhy.empty());
    }
    // A FIFO stays a FIFO.
    SettingsSandbox sandbox;
    fs::create_directories(sandbox.userHive().parent_path());
    ASSERT_EQ(::mkfifo(sandbox.userHive().c_str(), 0600), 0);
    // The failed write must not replace the FIFO with a regular file.
    EXPECT_EQ(registryWriteKey(HKEY_CURRENT_USER, kKey, "1"), NOT_OKAY);
    EXPECT_TRUE(fs::is_fifo(sandbox.userHive()));
}

// The pair that settings write together: one update, under the lock, from
// two processes and two threads, never loses either half.
TEST(Registry, UpdatesReadAndWriteUnderTheLock) {
    SettingsSandbox sandbox;
    constexpr int kRounds = 40;
    auto bump = [](const char* key) {
        // Reading and writing inside one edit keeps n+1 based on the latest n; separate calls
        // could let two workers read the same n and lose an increment.
        return registryUpdate(HKEY_CURRENT_USER, [key](RegistryEdit& edit) {
            int exists = 0;
            std::string value;
            edit.read(key, exists, value);
            int n = exists ? std::stoi(value) : 0;
            return edit.write(key, std::to_string(n + 1), nullptr);
        });
    };
    auto work = [&] {
        int bad = 0;
        for (int round = 0; round < kRounds; ++round)
            bad += (bump("counter") != OKAY) + (bump(round % 2 ? "odd" : "even") != OKAY);
        return bad;
    };
    // Three workers, the forked child, a thread and the main thread, each do 40 rounds: counter
    // reaches 120, and odd, bumped on 20 rounds each, reaches 60.
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        ::_exit(work() == 0 ? 0 : 1);
    std::atomic<int> bad{0};
    std::thread other([&] { bad += work(); });
    bad += work();
    other.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(bad.load(), 0);
    int exists = 0;
    EXPECT_EQ(read(HKEY_CURRENT_USER, "counter", exists), std::to_string(3 * kRounds));
    EXPECT_EQ(read(HKEY_CURRENT_USER, "odd", exists), std::to_string(3 * kRounds / 2));
    // An edit that answers NOT_OKAY writes nothing.
    EXPECT_EQ(registryUpdate(HKEY_CURRENT_USER,
                             [](RegistryEdit& edit) {
                                 edit.write("counter", "0", nullptr);
                                 return NOT_OKAY;
                             }),
              NOT_OKAY);
    EXPECT_EQ(read(HKEY_CURRENT_USER, "counter", exists), std::to_string(3 * kRounds));
}
