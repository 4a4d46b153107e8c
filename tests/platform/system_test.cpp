// Window messages, the single-instance lock and the memory and disk figures.
#include <gtest/gtest.h>

#include <thread>

#include "platform/instance_lock.h"
#include "platform/status.h"
#include "platform/system_info.h"
#include "platform/window_messages.h"

TEST(WindowMessages, SameNameSameIdFromC000) {
    // Registered ids start at 0xC000, differ for different names and repeat for the same name.
    uint32_t a = platformRegisterWindowMessage("itunes_zelp_user_msg_processing_finished");
    uint32_t b = platformRegisterWindowMessage("itunes_zelp_user_issue_error");
    EXPECT_GE(a, 0xC000u);
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(a, b);
    uint32_t fromThread = 0;
    // Registering from a second thread returns the id first handed out, so the name table is
    // shared across threads rather than kept per thread.
    std::thread([&] {
        fromThread = platformRegisterWindowMessage("itunes_zelp_user_msg_processing_finished");
    }).join();
    EXPECT_EQ(fromThread, a);
    // An empty name is refused with 0.
    EXPECT_EQ(platformRegisterWindowMessage(""), 0u);
}

TEST(WindowMessages, SendReachesTheWindowAndAnswers) {
    // Recorder captures the three arguments it receives and answers 7, so the test can see that
    // platformSendMessage forwards them unchanged and returns the handler's answer.
    struct Recorder : MessageWindow {
        intptr_t handleMessage(uint32_t m, uintptr_t w, intptr_t l) override {
            last = {m, w, l};
            return 7;
        }
        std::tuple<uint32_t, uintptr_t, intptr_t> last{};
    } window;
    EXPECT_EQ(platformSendMessage(&window, 0xC001, 3, 4), 7);
    EXPECT_EQ(window.last, std::make_tuple(0xC001u, uintptr_t{3}, intptr_t{4}));
    // A null window gives 0.
    EXPECT_EQ(platformSendMessage(nullptr, 0xC001, 0, 0), 0);
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstGoes) {
    // The process id keeps the lock name apart from other test runs going on at the same time.
    const std::string name = "{izel-test-" + std::to_string(::getpid()) + "}";
    {
        // Both locks are destroyed at the closing brace, which must free the name for the lock
        // taken afterwards.
        SingleInstanceLock first(name);
        ASSERT_TRUE(first.acquired());
        SingleInstanceLock second(name);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.otherInstanceRunning());
    }
    SingleInstanceLock again(name);
    EXPECT_TRUE(again.acquired());
    // The lock's file at path() is removed so nothing stays behind in its folder after the test.
    std::remove(again.path().c_str());
}

TEST(SystemInfo, MemoryAndDiskFiguresAreSane) {
    MemoryStatus memory;
    ASSERT_EQ(platformGetMemoryStatus(memory), OKAY);
    EXPECT_GT(memory.totalPhys, 0u);
    EXPECT_LE(memory.availPhys, memory.totalPhys);
    EXPECT_LE(memory.memoryLoad, 100u);
    EXPECT_GT(memory.availVirtual, 0u);

    std::string root;
    ASSERT_EQ(platformGetPathRoot("/", root), OKAY);
    EXPECT_EQ(root, "/");
    // A path that does not exist yet belongs to its nearest existing folder.
    ASSERT_EQ(platformGetPathRoot("/proc/self/not/there", root), OKAY);
    EXPECT_EQ(root, "/proc/");
    uint64_t total = 0, free = 0;
    // The file is missing, so the figures come from the file system that holds the temporary
    // folder.
    ASSERT_EQ(platformGetDiskSpace(::testing::TempDir() + "no_such_file", total, free), OKAY);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
}

TEST(SystemInfo, DriveOfAPathIsItsMountPoint) {
    struct Case {
        const char* path;
        int status;
        const char* root;
    };
    const Case cases[] = {
        {"/proc/self/status", OKAY, "/proc/"},
        {"/proc/no/such/song.m4a", OKAY, "/proc/"},
        {"/", OKAY, "/"},
        {"music/song.m4a", NOT_OKAY, ""},
        {"", NOT_OKAY, ""},
    };
    for (const Case& c : cases) {
        std::string root;
        EXPECT_EQ(fileGetDriveFromFullpath_Wide(c.path, root), c.status) << c.path;
        // Relative and empty paths fail; for them only the status is checked, and root is not
        // compared.
        if (c.status == OKAY) {
            EXPECT_EQ(root, c.root) << c.path;
        }
    }
}
