// GLConsole.h — the console: a ring of 30 lines of 60 characters, its commands ("c"
// compiles, "r" runs, "h" helps) and the one script it steps a slice per frame.
// One per process, created by static start-up and reached through `console`.
// Needs script/SLInterpreter.h.
#pragma once

#include "script/SLInterpreter.h"

class GLConsole {
  public:
    static constexpr int kLines = 30;
    static constexpr int kColumns = 60;
    static constexpr int kLineBuffer = 61; // a command line with its terminator
    static constexpr int kNameBuffer = 32; // a file name with its extension and terminator

    GLConsole();

    SLInterpreter interpreter;
    bool suspended = false;
    char lines[kLines][kColumns + 1] = {};
    int currentLine = 0;
    int column = 0;

    void PutChar(char ch);
    void PutString(const char* text);
    // printf into the console; output beyond 127 characters is written in pieces.
    // Returns the number of characters written.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void KeyChar(char ch);
    bool Execute(const char* line);
    void Step(float frameTime);
    void Suspend();
    void Resume();
    const char* GetLine(int i) const;

  private:
    void EndLine();
    void ShowCursor();
    bool RunCommand(const char* name); // true when the prompt is to be shown
    void CompileScript(const char* name);
};

// Created by static start-up, before the entry point runs.
extern GLConsole* console;

// When set, receives every text the console's Printf writes as well (the command-line
// runner sends it to standard output).
extern void (*consoleEcho)(const char* text);
