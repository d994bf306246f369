// MessageBoxRecorder.h — records the message boxes shown while it lives, instead of
// showing them, and answers each with OK. Needs platform/MessageBox.
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

class MessageBoxRecorder {
  public:
    struct Box {
        std::string text;
        std::string caption;
        MessageBoxIcon icon;
    };

    MessageBoxRecorder() {
        SetMessageBoxHook(
            [this](const char* text, const char* caption, MessageBoxIcon icon, MessageBoxButtons) {
                boxes.push_back({text, caption, icon});
                return kMessageBoxOk;
            });
    }
    ~MessageBoxRecorder() { SetMessageBoxHook(nullptr); }

    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> boxes;
};
