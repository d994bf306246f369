// MessageBox.h — modal message boxes with a caption and an icon kind.
// Every text also goes to standard error as "CAPTION: text". On a display the box is a
// GTK dialog, like the display dialog, or SDL's own where GTK cannot open the display;
// without a display, or when neither shows, standard error is all (a question then
// answers No). Tests install a hook that records the boxes (and answers questions)
// instead of showing them, or replace one of the ways of showing them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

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

// One way of showing a box: the answer, or nothing when it cannot show one here.
using MessageBoxShower = std::function<std::optional<int>(const char* text, const char* caption,
                                                          MessageBoxIcon icon, MessageBoxButtons buttons)>;

// The ways tried in turn on a display until one shows the box: a GTK message dialog,
// then SDL's own box.
std::vector<MessageBoxShower>& MessageBoxShowers();
