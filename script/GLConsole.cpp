// GLConsole.cpp — placeholder console: keeps the interface, does nothing yet.
#include "script/GLConsole.h"

namespace {
GLConsole theConsole;
}
GLConsole* console = &theConsole;

void GLConsole::PutChar(char) {}
void GLConsole::PutString(const char*) {}
void GLConsole::Printf(const char*, ...) {}
void GLConsole::KeyChar(char) {}
bool GLConsole::Execute(const char*) { return true; }
void GLConsole::Step(float) {}
void GLConsole::Suspend() {}
void GLConsole::Resume() {}
const char* GLConsole::GetLine(int i) const {
    if (i < 0 || i >= kLines) return nullptr;
    return lines[(currentLine + 1 + i) % kLines];
}
