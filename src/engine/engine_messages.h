#pragma once

// What the engine tells its window, as values. Each message is queued with
// its own copy of its text; the window takes them on its own thread, in the
// order they were posted. The worker never waits for the window's thread to
// take a message. Where a run waits for the person (at its end, while the
// summary and the playback window are up), it waits for the window's answer,
// and a stop or the shutdown ends that wait, so a thread that waits for the
// worker never needs the window's thread to free it.
//
// Without a reader attached (the terminal, tests of the engine alone) the
// poster hands each message to the engine's message window itself.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct EngineMessage {
    // The registered message: processing finished or issue error.
    uint32_t message = 0;
    // The code; 0 for the finished message.
    int32_t code = 0;
    // The path or file name; empty when there is none.
    std::string text;
    // Given by the queue: what the reader answers with.
    uint64_t ticket = 0;
};

class EngineMessages {
  public:
    // Told, on the posting thread, that a message is queued. It must not
    // block: it hands the taking to the reader's own thread (or takes them
    // at once when called there).
    using WakeUp = std::function<void()>;

    EngineMessages() = default;
    EngineMessages(const EngineMessages&) = delete;
    EngineMessages& operator=(const EngineMessages&) = delete;

    // The reader (the window) attaches before any run starts.
    void attachReader(WakeUp wakeUp);

    // Queues a copy of `message`; false without a reader (nothing queued).
    bool post(const EngineMessage& message);
    // Queues a copy of `message` and waits until the reader has answered it,
    // or until the wait is cancelled or the queue closed; false without a
    // reader (nothing queued, nothing waited for).
    bool postAndWait(const EngineMessage& message);

    // The reader's side: the oldest message not yet taken, and the answer
    // once it has been dealt with (every message may be answered).
    std::optional<EngineMessage> take();
    void answer(uint64_t ticket);

    // True while a poster waits for the reader's answer.
    bool waiting() const;
    // Ends the wait under way, if any (a stop).
    void cancelWait();
    // Ends every wait, now and later (the shutdown). Posting still queues.
    void close();
    // Wakes the reader when messages are queued (the shutdown's last look,
    // made on the reader's thread).
    void wakeReader();

  private:
    bool queue(const EngineMessage& message, uint64_t& ticket);

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<EngineMessage> queue_;
    WakeUp wakeUp_;
    uint64_t nextTicket_ = 1;
    // Answers come in the order of the tickets: every ticket up to this one
    // has been answered.
    uint64_t answeredUpTo_ = 0;
    uint64_t cancels_ = 0;
    int waiters_ = 0;
    bool closed_ = false;
};
