#pragma once

#include "mediahost/internal.h"

// The conversion worker: one thread that runs the conversions one after the
// other, in the order they were started, outside the host's lock; and which
// conversion runs now, and why the last one made no track.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mediahost/conversion_op.h"

namespace mediahost {

class ConversionQueue {
  public:
    using Run = std::function<void(const std::shared_ptr<ConvertOp>&)>;
    ~ConversionQueue();

    // Starts the worker, which hands every conversion to `run`.
    void start(Run run);
    // Asks the queued conversions and the worker to stop.
    void requestStop();
    // Stops (when not asked yet) and waits for the worker to end.
    void join();
    // True once the conversion or the whole worker was asked to stop; any
    // thread.
    bool stopped(const ConvertOp& op);

    // These run with the host's lock held.
    bool busy() const { return running_ != nullptr; }
    void submit(const std::shared_ptr<ConvertOp>& op);
    // Asks the running conversion to stop.
    void stopRunning();
    // `op` ended; `error` says why it made no track (empty when it made one).
    void finished(const std::shared_ptr<ConvertOp>& op, const std::string& error);
    const std::string& lastError() const { return lastError_; }

  private:
    void loop();

    Run run_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<ConvertOp>> queue_;
    bool stop_ = false;

    // Guarded by the host's lock.
    std::shared_ptr<ConvertOp> running_;
    std::string lastError_;
};

}  // namespace mediahost
