// MessageBox.h — modal message boxes with a caption and an icon kind.
// Every text also goes to standard error as "CAPTION: text". Tests install a hook
// that records the boxes (and answers questions) instead of showing them.
#pragma once

#include <functional>

enum class MessageBoxIcon { Error, Warning, Information, Question };
enum class MessageBoxButtons { Ok, YesNo };

// Answers, with the classic numbering.
constexpr int kMessageBoxOk = 1;
constexpr int kMessageBoxYes = 6;
constexpr int kMessageBoxNo = 7;

int ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                   MessageBoxButtons buttons = MessageBoxButtons::Ok);

using MessageBoxHook =
    std::function<int(const char* text, const char* caption, MessageBoxIcon icon, MessageBoxButtons buttons)>;

// Replaces the real boxes; an empty hook restores them.
void SetMessageBoxHook(MessageBoxHook hook);
