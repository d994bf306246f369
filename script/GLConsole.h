// GLConsole.h — the console: a ring of 30 lines of 60 characters, its commands and
// the script it steps a slice per frame. One per process, reached through `console`.
// Placeholder interface until the console lands.
#pragma once

#include "script/SLInterpreter.h"

class GLConsole {
public:
    static constexpr int kLines = 30;
    static constexpr int kColumns = 60;

    SLInterpreter interpreter;
    bool suspended = false;
    char lines[kLines][kColumns + 1] = {};
    int currentLine = 0;
    int column = 0;

    void PutChar(char ch);
    void PutString(const char* text);
    void Printf(const char* format, ...);
    void KeyChar(char ch);
    bool Execute(const char* line);
    void Step(float frameTime);
    void Suspend();
    void Resume();
    const char* GetLine(int i) const;
};

// Created by static start-up, before the entry point runs.
extern GLConsole* console;
