/*
 * Holds the process's fault hooks behind one mutex: failures armed per method, a creation failure,
 * a count of conversion failures and a hold on conversions. HostCore::Call asks check on every
 * interface call, bringUp asks checkCreation, and runConversion polls conversionsHeld and
 * takeConversionFailure. reset clears all of it, call counts included.
 */
#include "mediahost/api/host.h"

void HostFaults::failNext(const std::string& method, HRESULT code, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_[method] = Armed{code, count};
}

void HostFaults::failCreation(HRESULT code, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    creation_ = Armed{code, count};
}

void HostFaults::failConversions(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    conversionFailures_ = count;
}

void HostFaults::holdConversions(bool hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = hold;
}

int HostFaults::calls(const std::string& method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = calls_.find(method);
    return it == calls_.end() ? 0 : it->second;
}

void HostFaults::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_.clear();
    calls_.clear();
    creation_ = Armed{};
    conversionFailures_ = 0;
    hold_ = false;
}

HRESULT HostFaults::check(const char* interfaceName, const char* method) {
    std::string key = interfaceName;
    key += '.';
    key += method;
    std::lock_guard<std::mutex> lock(mutex_);
    // Each call is counted before any armed failure is looked up, so a call that fails still
    // counts.
    ++calls_[key];
    if (armed_.empty())
        return S_OK;
    // The full "Interface.method" key is tried before the bare method name, so failNext("Play",
    // E_FAIL, 2) fails the next two Play calls on any interface, then its entry is erased.
    for (const std::string& k : {key, std::string(method)}) {
        const auto it = armed_.find(k);
        if (it != armed_.end() && it->second.remaining > 0) {
            const HRESULT code = it->second.code;
            if (--it->second.remaining == 0)
                armed_.erase(it);
            return code;
        }
    }
    return S_OK;
}

HRESULT HostFaults::checkCreation() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (creation_.remaining > 0) {
        --creation_.remaining;
        return creation_.code;
    }
    return S_OK;
}

bool HostFaults::takeConversionFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (conversionFailures_ > 0) {
        --conversionFailures_;
        return true;
    }
    return false;
}

bool HostFaults::conversionsHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hold_;
}

// A function-local static: one instance for the process, made on first use.
HostFaults& hostFaults() {
    static HostFaults faults;
    return faults;
}
