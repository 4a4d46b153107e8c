/*
 * Posters and the reader share one mutex. queue gives each message a rising ticket and calls the
 * reader's wake-up outside the lock. postAndWait then sleeps on the condition variable until one
 * of three things happens: answer raises the answered mark to its ticket, cancelWait bumps the
 * cancel count, or close sets the closed flag. take hands the reader the oldest queued message.
 */
#include "engine/engine_messages.h"

#include <algorithm>
#include <utility>

void EngineMessages::attachReader(WakeUp wakeUp) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

bool EngineMessages::queue(const EngineMessage& message, uint64_t& ticket) {
    WakeUp wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!wakeUp_)
            return false;
        ticket = nextTicket_++;
        queue_.push_back(message);
        queue_.back().ticket = ticket;
        wakeUp = wakeUp_;
    }
    // Outside the lock: a reader on this thread takes the message at once.
    wakeUp();
    return true;
}

bool EngineMessages::post(const EngineMessage& message) {
    uint64_t ticket = 0;
    return queue(message, ticket);
}

bool EngineMessages::postAndWait(const EngineMessage& message) {
    uint64_t ticket = 0;
    if (!queue(message, ticket))
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    // Taking the cancel count before waiting means only a cancelWait made after this point ends
    // the wait; an earlier stop does not release it.
    const uint64_t cancels = cancels_;
    ++waiters_;
    answered_.wait(lock, [&] { return answeredUpTo_ >= ticket || cancels_ != cancels || closed_; });
    --waiters_;
    return true;
}

std::optional<EngineMessage> EngineMessages::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    EngineMessage message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

void EngineMessages::answer(uint64_t ticket) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // max keeps the mark from going back when an older ticket is answered late, so answering
        // ticket 5 also frees a poster waiting on ticket 3.
        answeredUpTo_ = std::max(answeredUpTo_, ticket);
    }
    answered_.notify_all();
}

bool EngineMessages::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiters_ > 0;
}

void EngineMessages::cancelWait() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++cancels_;
    }
    answered_.notify_all();
}

void EngineMessages::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    answered_.notify_all();
}

void EngineMessages::wakeReader() {
    WakeUp wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty() || !wakeUp_)
            return;
        wakeUp = wakeUp_;
    }
    wakeUp();
}
