// The engine's messages to its window as values: taken in the order they
// were posted with texts of their own, a wait for the window's answer that
// an answer, a stop or the shutdown ends, and the message window's own send
// when no reader drains them.
#include "engine/engine_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

class EngineMessagesTest : public ::testing::Test {
  protected:
    void attach() {
        messages.attachReader([this] { ++wakeUps; });
    }
    // Waits (briefly polling) until a poster waits for an answer.
    bool untilWaiting() {
        for (int i = 0; i < 500 && !messages.waiting(); ++i)
            std::this_thread::sleep_for(10ms);
        return messages.waiting();
    }

    EngineMessages messages;
    std::atomic<int> wakeUps{0};
};

TEST_F(EngineMessagesTest, WithoutAReaderNothingIsQueued) {
    EXPECT_FALSE(messages.post({0xC001, 3, "a", 0}));
    EXPECT_FALSE(messages.postAndWait({0xC000, 0, {}, 0}));
    EXPECT_FALSE(messages.take().has_value());
    EXPECT_FALSE(messages.waiting());
}

TEST_F(EngineMessagesTest, MessagesAreTakenInOrderWithTextsOfTheirOwn) {
    attach();
    std::string path = "/music/one.mp3";
    ASSERT_TRUE(messages.post({0xC001, 8, path, 0}));
    path = "changed by the poster";
    ASSERT_TRUE(messages.post({0xC001, 13, {}, 0}));
    EXPECT_EQ(wakeUps.load(), 2);
    auto first = messages.take();
    auto second = messages.take();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->code, 8);
    EXPECT_EQ(first->text, "/music/one.mp3");
    EXPECT_EQ(second->code, 13);
    EXPECT_EQ(second->text, "");
    EXPECT_LT(first->ticket, second->ticket);
    EXPECT_FALSE(messages.take().has_value());
    // A last look wakes the reader only when something is queued.
    messages.wakeReader();
    EXPECT_EQ(wakeUps.load(), 2);
}

// A poster that waits for the window's answer goes on when it is answered,
// when its wait is cancelled (a stop), or when the queue is closed (the
// shutdown, which also ends every later wait at once).
TEST_F(EngineMessagesTest, AWaitEndsWithTheAnswerAStopOrTheShutdown) {
    attach();
    const std::function<void()> answer = [this] { messages.answer(messages.take()->ticket); };
    const std::function<void()> stop = [this] { messages.cancelWait(); };
    const std::function<void()> shutdown = [this] { messages.close(); };
    for (const auto* end : {&answer, &stop, &shutdown}) {
        std::atomic<bool> returned{false};
        std::thread poster([&] {
            messages.postAndWait({0xC000, 0, {}, 0});
            returned = true;
        });
        ASSERT_TRUE(untilWaiting());
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(returned.load());
        (*end)();
        poster.join();
        EXPECT_TRUE(returned.load());
        EXPECT_FALSE(messages.waiting());
        while (messages.take()) {
        }
    }
    // Closed: a later wait does not wait.
    EXPECT_TRUE(messages.postAndWait({0xC000, 0, {}, 0}));
}

}  // namespace
