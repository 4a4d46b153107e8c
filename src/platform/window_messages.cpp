/*
 * Hands out message ids by name from one mutex-guarded map made on first use, and passes a sent
 * message straight to the window's handleMessage.
 */
#include "platform/window_messages.h"

#include <map>
#include <mutex>

namespace {

constexpr uint32_t kFirstRegisteredMessage = 0xC000;

struct MessageTable {
    std::mutex mutex;
    std::map<std::string, uint32_t> ids;
};

MessageTable& messageTable() {
    static MessageTable table;
    return table;
}

}  // namespace

uint32_t platformRegisterWindowMessage(const std::string& name) {
    if (name.empty())
        return 0;
    MessageTable& table = messageTable();
    std::lock_guard lock(table.mutex);
    // A new name gets 0xC000 plus the map size, so the third gets 0xC002; a known name keeps its
    // first id.
    auto [it, inserted] = table.ids.try_emplace(
        name, kFirstRegisteredMessage + static_cast<uint32_t>(table.ids.size()));
    return it->second;
}

intptr_t platformSendMessage(MessageWindow* window, uint32_t message, uintptr_t wparam,
                             intptr_t lparam) {
    if (window == nullptr)
        return 0;
    return window->handleMessage(message, wparam, lparam);
}
