#pragma once

#include <cstdint>
#include <string>

// Registered window messages: the same name always yields the same id, ids
// counting up from 0xC000 in the order names are first registered in the
// process. 0 for an empty name.
uint32_t platformRegisterWindowMessage(const std::string& name);

// A window that receives messages. A send from another thread is delivered on
// the window's own thread and the sender waits until it has been handled.
class MessageWindow {
  public:
    virtual ~MessageWindow() = default;
    virtual intptr_t handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
};

// Sends a message synchronously; 0 when there is no window.
intptr_t platformSendMessage(MessageWindow* window, uint32_t message, uintptr_t wparam,
                             intptr_t lparam);
