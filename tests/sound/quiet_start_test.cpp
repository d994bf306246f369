// quiet_start_test.cpp — starting the sound output on a machine without a sound card
// (forced: OpenAL Soft may only use ALSA, and ALSA has an empty configuration) leaves
// one line on standard error instead of the libraries' complaints, says nothing when
// silence was asked for, and lets the libraries speak when the sound debug variable is
// set. Standard error is caught at its file descriptor, as the libraries write there.
#include "sound/OpenALSoundDevice.h"
#include "sound/SoundDiagnostics.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {
const std::string kSilentLine = "Brakewater: no sound device could be opened, the demo runs silent "
                                "(BRAKEWATER_SOUND_DEBUG=1 says why).\n";

// What the process writes to file descriptor 2 while `run` runs.
template <class Run> std::string StandardErrorOf(const TempDir& dir, Run run) {
    const std::string path = dir.Path("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    close(file);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return ReadFile(path);
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}
} // namespace

TEST(QuietStart, WithoutASoundCardOneLineSaysTheDemoRunsSilent) {
    TempDir dir;
    WriteFile(dir.Path("empty-alsa.conf"), "");
    // Set before OpenAL Soft's first call, which is when it reads them.
    ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    ScopedEnv alsa("ALSA_CONFIG_PATH", dir.Path("empty-alsa.conf").c_str());
    ScopedEnv level("ALSOFT_LOGLEVEL", nullptr);
    ScopedEnv debug(kSoundDebugVariable, nullptr);

    auto start = [](OpenALSoundDevice::Output output) {
        OpenALSoundDevice device(output);
        EXPECT_TRUE(device.Init(44100, 16, 0));
        EXPECT_TRUE(device.IsSilent());
        device.Close();
    };
    EXPECT_EQ(StandardErrorOf(dir, [&] { start(OpenALSoundDevice::Output::SpeakersOrSilent); }), kSilentLine);
    EXPECT_EQ(StandardErrorOf(dir, [&] { start(OpenALSoundDevice::Output::Silent); }), "");

    for (const char* off : {"", "0"}) {
        ScopedEnv notWanted(kSoundDebugVariable, off);
        EXPECT_EQ(StandardErrorOf(dir, [&] { start(OpenALSoundDevice::Output::SpeakersOrSilent); }),
                  kSilentLine)
            << "BRAKEWATER_SOUND_DEBUG=" << off;
    }

    // Asked for, the libraries' own account comes too.
    ScopedEnv wanted(kSoundDebugVariable, "1");
    const std::string detail =
        StandardErrorOf(dir, [&] { start(OpenALSoundDevice::Output::SpeakersOrSilent); });
    EXPECT_NE(detail.find(kSilentLine), std::string::npos) << detail;
    EXPECT_GT(Lines(detail), 1) << detail;
}
