// MessageBox.cpp — message boxes through SDL, echoed to standard error.
// Without a display (no video driver can show a box) only standard error is used.
#include "platform/MessageBox.h"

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
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon, MessageBoxButtons buttons) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (Hook()) return Hook()(text, caption, icon, buttons);

    std::fprintf(stderr, "%s: %s\n", caption, text);
    const int fallback = buttons == MessageBoxButtons::YesNo ? kMessageBoxNo : kMessageBoxOk;
    if (!HasDisplay()) return fallback;

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MessageBoxIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MessageBoxIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;

    if (buttons == MessageBoxButtons::Ok) {
        const SDL_MessageBoxButtonData ok[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kMessageBoxOk, "OK"}};
        const SDL_MessageBoxData data = {flags, nullptr, caption, text, 1, ok, nullptr};
        int answer = 0;
        if (SDL_ShowMessageBox(&data, &answer) != 0) return fallback;
        return kMessageBoxOk;
    }
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kMessageBoxNo, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kMessageBoxYes, "Yes"}};
    const SDL_MessageBoxData data = {flags, nullptr, caption, text, 2, yesNo, nullptr};
    int answer = fallback;
    if (SDL_ShowMessageBox(&data, &answer) != 0) return fallback;
    return answer;
}
