#include "mediahost/conversion_queue.h"

#include <utility>

namespace mediahost {

ConversionQueue::~ConversionQueue() {
    join();
}

void ConversionQueue::start(Run run) {
    run_ = std::move(run);
    thread_ = std::thread([this] { loop(); });
}

void ConversionQueue::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        for (const auto& op : queue_)
            op->stopRequested.store(true);
    }
    wake_.notify_all();
}

void ConversionQueue::join() {
    if (!thread_.joinable())
        return;
    requestStop();
    thread_.join();
}

bool ConversionQueue::stopped(const ConvertOp& op) {
    if (op.stopRequested.load())
        return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void ConversionQueue::submit(const std::shared_ptr<ConvertOp>& op) {
    running_ = op;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(op);
    }
    wake_.notify_one();
}

void ConversionQueue::stopRunning() {
    if (running_)
        running_->stopRequested.store(true);
}

void ConversionQueue::finished(const std::shared_ptr<ConvertOp>& op, const std::string& error) {
    if (running_ == op)
        running_.reset();
    lastError_ = error;
}

void ConversionQueue::loop() {
    for (;;) {
        std::shared_ptr<ConvertOp> op;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            op = queue_.front();
            queue_.pop_front();
            if (stop_)
                op->stopRequested.store(true);
        }
        run_(op);
    }
}

}  // namespace mediahost
