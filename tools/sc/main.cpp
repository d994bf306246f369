// sc — command-line Small compiler: compiles one source file as the console's "c"
// command does, messages on standard output. Exit status 0 on success, 1 on an error
// and when the command line is not understood (after printing the usage). Options:
//   -i<dir>  another include folder, searched before the "include" folder beside sc;
//            several stack and are searched in the order given
//   -l       print a listing of the compiled file after compiling
//   -d       list an existing compiled file instead of compiling
// Needs the compiler library (small/ScCompile.h, small/ScDisasm.h).
#include "small/ScCompile.h"
#include "small/ScDisasm.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Usage() {
    std::puts("Usage: sc [-i<include folder>]... [-l] <file>[.sma]\n       sc -d <file.amx>");
    return 1;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ScCompileOptions options;
    bool listing = false, disassemble = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "-i", 2) == 0) {
            if (!argv[i][2] && i + 1 >= argc) return Usage();
            options.extraIncludeDirs.push_back(argv[i][2] ? argv[i] + 2 : argv[++i]);
        } else if (strcmp(argv[i], "-l") == 0) {
            listing = true;
        } else if (strcmp(argv[i], "-d") == 0) {
            disassemble = true;
        } else if (argv[i][0] == '-' || file) {
            return Usage();
        } else {
            file = argv[i];
        }
    }
    if (!file) return Usage();
    std::vector<uint8_t> bytes;
    if (disassemble) {
        if (!ReadFile(file, bytes)) {
            std::printf("cannot read \"%s\"\n", file);
            return 1;
        }
        std::fputs(ScDisassemble(bytes).c_str(), stdout);
        return 0;
    }
    const char* args[] = {"sc", file};
    int status = ScCompile(
        2, args, [](const char* text) { std::fputs(text, stdout); }, options);
    if (status == 0 && listing) {
        std::string name = file;
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        size_t dot = name.find_last_of('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".amx";
        if (ReadFile(name, bytes)) std::fputs(ScDisassemble(bytes).c_str(), stdout);
    }
    return status;
}
