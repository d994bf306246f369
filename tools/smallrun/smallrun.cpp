// smallrun — the command-line runner: loads a compiled script (".amx") with the core
// and float natives, runs `main` to its end in slices of 10000 instructions and
// writes what the script prints to standard output. The exit status is the
// machine's final code (0 when main returned; 20 and up when the file did not load).
// Needs the script library.
#include "script/GLConsole.h"

#include <cstdio>

namespace {
void Echo(const char* text) {
    std::fputs(text, stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: smallrun file.amx\n");
        return amx::ERR_PARAMS;
    }
    SLInterpreter& script = console->interpreter;
    if (!script.LoadFile(argv[1])) {
        if (const char* missing = script.MissingNative())
            std::fprintf(stderr,
                         "smallrun: cannot load %s: it needs the native \"%s\"; smallrun has the core "
                         "and float natives only (the demo's, from demo.inc, run in the program's "
                         "console)\n",
                         argv[1], missing);
        else
            std::fprintf(stderr, "smallrun: cannot load %s\n", argv[1]);
        return amx::ERR_FORMAT;
    }
    consoleEcho = Echo;
    instructionBudget = 10000;
    int rc = script.Execute(amx::kEntryMain);
    while (rc == amx::ERR_SLEEP) {
        instructionBudget = 10000;
        rc = script.Execute(amx::kEntryContinue);
    }
    std::fflush(stdout);
    if (rc != 0) std::fprintf(stderr, "smallrun: the script stopped with error %d\n", rc);
    return rc;
}
