// WindowMessages.cpp — the queue of window messages, the procedure of each window, and
// delivery.
#include "platform/WindowMessages.h"

#include <deque>
#include <map>

namespace {
std::deque<Message>& Queue() {
    static std::deque<Message> queue;
    return queue;
}

std::map<PlatformWindow*, WindowProcedure>& Procedures() {
    static std::map<PlatformWindow*, WindowProcedure> procedures;
    return procedures;
}
} // namespace

void SetWindowProcedure(PlatformWindow* window, WindowProcedure procedure) {
    if (!window) return;
    if (procedure)
        Procedures()[window] = procedure;
    else
        Procedures().erase(window);
}

bool TakeMessage(Message& out) {
    if (Queue().empty()) return false;
    out = Queue().front();
    Queue().pop_front();
    return true;
}

bool MessageWaiting() {
    return !Queue().empty();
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
    const auto it = Procedures().find(window);
    return it == Procedures().end() ? 0 : it->second(window, id, wParam, lParam);
}

intptr_t DefaultWindowProcedure(PlatformWindow*, WindowMessage, WParam, LParam) {
    return 0;
}

void DiscardMessages() {
    Queue().clear();
}
