// WindowMessages.cpp — the queue of window messages and their delivery.
#include "platform/WindowMessages.h"

#include "platform/WindowInternal.h"

#include <SDL.h>
#include <deque>

namespace {
std::deque<Message>& Queue() {
    static std::deque<Message> queue;
    return queue;
}
} // namespace

bool TakeMessage(Message& out) {
    if (Queue().empty()) GatherSystemEvents();
    if (Queue().empty()) return false;
    out = Queue().front();
    Queue().pop_front();
    return true;
}

bool MessageWaiting() {
    if (Queue().empty()) GatherSystemEvents();
    return !Queue().empty();
}

void WaitForSystemEvent(int milliseconds) {
    if (Queue().empty() && SDL_WasInit(SDL_INIT_EVENTS)) SDL_WaitEventTimeout(nullptr, milliseconds);
}

void PostWindowMessage(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam) {
    Queue().push_back(Message{window, id, wParam, lParam});
}

void PostQuit(int exitCode) {
    PostWindowMessage(nullptr, WindowMessage::Quit, WParam(exitCode), 0);
}

intptr_t DeliverMessage(const Message& message) {
    if (message.id == WindowMessage::Quit) return 0;
    return SendWindowMessage(message.window, message.id, message.wParam, message.lParam);
}

intptr_t SendWindowMessage(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam) {
    WindowProcedure procedure = ProcedureOf(window);
    return procedure ? procedure(window, id, wParam, lParam) : 0;
}

intptr_t DefaultWindowProcedure(PlatformWindow*, WindowMessage, WParam, LParam) {
    return 0;
}

void DiscardMessages() {
    Queue().clear();
}
