// GLConsole.cpp — the console's text ring, its commands and the per-frame stepping of
// the running script. Needs SLInterpreter and the script compiler's compile operation.
#include "script/GLConsole.h"

#include "small/ScCompile.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
GLConsole theConsole;
}
GLConsole* console = &theConsole;
// Only Printf calls it, so the banner, prompts, typed keys and help text stay in the ring.
void (*consoleEcho)(const char* text) = nullptr;

namespace {
constexpr const char* kBanner1 = "*                Ferrolith Console                *";
constexpr const char* kBanner2 = "*        Small language by ITB CompuPhase         *";
static_assert(std::char_traits<char>::length(kBanner1) == 51);
static_assert(std::char_traits<char>::length(kBanner2) == 51);
} // namespace

GLConsole::GLConsole() {
    PutString(kBanner1);
    PutChar(10);
    PutString(kBanner2);
    PutChar(10);
    PutString("\nWrite 'h' for help.\n");
    PutChar(10);
    PutString("> ");
}

// Relies on column being at most 59, so that the terminator lands no further than index 60, the
// last one in a line. The next character overwrites the underscore.
void GLConsole::ShowCursor() {
    lines[currentLine][column] = '_';
    lines[currentLine][column + 1] = 0;
}

// Moves on without clearing the new line, which may still hold old ring text; each caller follows
// with ShowCursor, which cuts it off.
void GLConsole::EndLine() {
    lines[currentLine][column] = 0;
    currentLine = (currentLine + 1) % kLines;
    column = 0;
}

void GLConsole::PutChar(char ch) {
    switch (ch) {
    case 8:
        if (column == 0) return;
        --column;
        ShowCursor();
        return;
    case 9:
        PutString(" ");
        return;
    case 10:
        EndLine();
        ShowCursor();
        return;
    default:
        lines[currentLine][column] = ch;
        ++column;
        // The sixtieth character ends the line at once, so 60 characters followed by a newline
        // leave an empty line behind them.
        if (column > kColumns - 1) EndLine();
        ShowCursor();
        return;
    }
}

void GLConsole::PutString(const char* text) {
    while (*text)
        PutChar(*text++);
}

int GLConsole::Printf(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up the argument list, so a second pass over long text needs its own copy.
    va_copy(again, args);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return 0;
    }
    const char* text = buffer;
    std::vector<char> longer;
    if (size_t(n) >= sizeof buffer) { // too long for the buffer: write all of it in pieces
        longer.resize(size_t(n) + 1);
        vsnprintf(longer.data(), longer.size(), format, again);
        text = longer.data();
    }
    va_end(again);
    // Each piece leaves one byte for its terminator: 300 characters go out as 127, 127 and 46. The
    // echo gets the text whole.
    for (int at = 0; at < n; at += 127) {
        char piece[128];
        const int len = n - at < 127 ? n - at : 127;
        std::memcpy(piece, text + at, size_t(len));
        piece[len] = 0;
        PutString(piece);
    }
    if (consoleEcho) consoleEcho(text);
    return n;
}

void GLConsole::KeyChar(char ch) {
    if (ch != 13) {
        PutChar(ch);
        return;
    }
    const int finished = currentLine;
    EndLine();
    // The new line is blanked, so no text from 30 lines ago shows behind the cursor.
    ShowCursor();
    // False means the script is still running, and Step writes the prompt when it ends. The prompt
    // must start at column 0, because Execute skips the first two characters of the line.
    if (Execute(lines[finished])) {
        if (column != 0) PutChar(10);
        PutString("> ");
    }
}

bool GLConsole::Execute(const char* line) {
    char copy[kLineBuffer];
    std::strncpy(copy, line, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    // Lower-casing the whole copy makes commands ignore case, and file names also reach the
    // compiler and the loader in lower case.
    for (char* p = copy; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    if (std::strlen(copy) <= 2) return true; // only the prompt, or less

    // Words after the prompt "> ", separated by blanks.
    char* words[2] = {nullptr, nullptr};
    int count = 0;
    // Splits the copy in place by writing zeros over blanks: "> r demo" gives "r" and "demo", and
    // further words are ignored.
    for (char* p = copy + 2; *p && count < 2;) {
        while (*p == ' ')
            ++p;
        if (!*p) break;
        words[count++] = p;
        while (*p && *p != ' ')
            ++p;
        if (*p) *p++ = 0;
    }
    if (count == 0) return true;

    switch (words[0][0]) {
    case 'c':
        if (!words[1]) {
            PutString("Missing file name. Usage: c \"file name\"");
            PutChar(10);
            return true;
        }
        CompileScript(words[1]);
        return true;
    case 'h':
        PutString("List of valid commands:");
        PutChar(10);
        PutString("h             : shows this list.");
        PutChar(10);
        PutString("c \"file name\" : compiles a file (\".sma\" default).");
        PutChar(10);
        PutString("r \"file name\" : executes a file (\".amx\" default).");
        PutChar(10);
        return true;
    case 'r':
        if (!words[1]) {
            PutString("Missing file name. Usage: r \"file name\"");
            PutChar(10);
            return true;
        }
        return RunCommand(words[1]);
    default:
        PutString("Unknown command.");
        PutChar(10);
        return true;
    }
}

bool GLConsole::RunCommand(const char* word) {
    char name[kNameBuffer];
    const bool addExtension = std::strchr(word, '.') == nullptr;
    // Counts the four characters of ".amx" before anything is written: a bare name of 27
    // characters makes 31 and fits with its terminator, one of 28 is refused.
    const size_t length = std::strlen(word) + (addExtension ? 4 : 0);
    if (length >= sizeof name) {
        PutString("File name too long.");
        PutChar(10);
        return true;
    }
    std::snprintf(name, sizeof name, "%s%s", word, addExtension ? ".amx" : "");
    if (!interpreter.LoadFile(name)) {
        PutString("Error loading script file.");
        PutChar(10);
        return true;
    }
    suspended = false;
    instructionBudget = 0;
    interpreter.Execute(amx::kEntryMain);
    // A script that ended or failed in this first run gets its prompt back at once; one that
    // sleeps goes on in Step.
    return !interpreter.running;
}

void GLConsole::Step(float frameTime) {
    if (!interpreter.running) return;
    const float budget = frameTime * interpreter.speed + 0.5f;
    // Adding 0.5 rounds to the nearest count: 0.016 seconds at speed 10000 gives 160 instructions.
    // The limits come before the cast because converting a float outside the int range is
    // undefined; negative budgets become 0.
    instructionBudget = budget >= float(INT_MAX) ? INT_MAX : budget > 0 ? int32_t(budget) : 0;
    interpreter.Execute(amx::kEntryContinue);
    if (!interpreter.running) {
        if (column != 0) PutChar(10);
        PutString("> ");
    }
}

void GLConsole::Suspend() {
    if (!interpreter.running) return;
    suspended = true;
    EndLine();
    ShowCursor();
    PutString("> ");
}

void GLConsole::Resume() {
    if (!interpreter.running) return;
    suspended = false;
    EndLine();
    ShowCursor();
}

const char* GLConsole::GetLine(int i) const {
    if (i < 0 || i >= kLines) return nullptr;
    return lines[(currentLine + 1 + i) % kLines];
}

void GLConsole::CompileScript(const char* name) {
    const char* args[] = {"sc", name};
    // Compiler messages pass through "%s", so a percent sign in them is printed as it stands, and
    // through Printf, so they are echoed too.
    ScCompile(2, args, [this](const char* text) { Printf("%s", text); });
}
