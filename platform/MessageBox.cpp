// MessageBox.cpp — message boxes through GTK or, where GTK cannot open the display,
// SDL; always echoed to standard error. Without a display only standard error is used.
#include "platform/MessageBox.h"

#include "platform/GtkMessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

bool HasDisplay() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

std::optional<int> ShowSdlMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                     MessageBoxButtons buttons) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MessageBoxIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MessageBoxIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;

    if (buttons == MessageBoxButtons::Ok) {
        const SDL_MessageBoxButtonData ok[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kMessageBoxOk,
             "OK"}};
        const SDL_MessageBoxData data = {flags, nullptr, caption, text, 1, ok, nullptr};
        int answer = 0;
        if (SDL_ShowMessageBox(&data, &answer) != 0) return std::nullopt;
        return kMessageBoxOk;
    }
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kMessageBoxNo, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kMessageBoxYes, "Yes"}};
    const SDL_MessageBoxData data = {flags, nullptr, caption, text, 2, yesNo, nullptr};
    int answer = kMessageBoxNo;
    if (SDL_ShowMessageBox(&data, &answer) != 0) return std::nullopt;
    return answer == kMessageBoxYes ? kMessageBoxYes : kMessageBoxNo;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

std::vector<MessageBoxShower>& MessageBoxShowers() {
    // GTK first: it is what a desktop user expects, and its window carries the program's
    // pid. SDL's box needs X core fonts, and runs in a child process of its own.
    static std::vector<MessageBoxShower> showers = {ShowGtkMessageBox, ShowSdlMessageBox};
    return showers;
}

int ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon, MessageBoxButtons buttons) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (Hook()) return Hook()(text, caption, icon, buttons);

    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (HasDisplay())
        for (const MessageBoxShower& show : MessageBoxShowers())
            if (const std::optional<int> answer = show(text, caption, icon, buttons)) return *answer;
    return buttons == MessageBoxButtons::YesNo ? kMessageBoxNo : kMessageBoxOk;
}
