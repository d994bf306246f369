// scene_sounds_test.cpp — what the intro and the fly-through hand the sound device as
// they load, on a recording device: every sample looping, the three positioned ones
// in 3D with their priority scales and minimum distances, the two ambient loops in
// 2D; the intro's song at master volume 64 and playing; the fly-through's sea and
// wind loops started at volumes 255 and 32. Needs bw_scenes, a headless OpenGL context
// and the archive in BW_RUN_DIR.
#include "scenes/GameScene.h"
#include "scenes/IntroScene.h"

#include "SceneTestSupport.h"
#include "sound/FM3DSample.h"
#include "sound/FMMusic.h"
#include "sound/FMSound.h"
#include "support/RecordingSoundDevice.h"

#include <memory>

namespace {

struct Positioned {
    const char* name;
    std::unique_ptr<FM3DSample> IslandScene::*sample;
    float priorityScale;
    float minDistance;
};
const Positioned kPositioned[] = {
    {"alarm", &IslandScene::alarmSample, 0.01f, 100.0f},
    {"motor", &IslandScene::motorSample, 0.02f, 50.0f},
    {"fire", &IslandScene::fireSample, 0.05f, 20.0f},
};

struct Ambient {
    const char* name;
    std::unique_ptr<FMSample> IslandScene::*sample;
    std::unique_ptr<FMSound> IslandScene::*sound;
    int startVolume;
};
const Ambient kAmbient[] = {
    {"water", &IslandScene::waterSample, &IslandScene::waterSound, 255},
    {"wind", &IslandScene::windSample, &IslandScene::windSound, 32},
};

struct SceneRow {
    const char* name;
    std::unique_ptr<IslandScene> (*make)();
    bool song;        // the intro's music, playing from the start
    bool loopsAtLoad; // the fly-through starts the sea and the wind as it loads
};
const SceneRow kScenes[] = {
    {"intro", [] { return std::unique_ptr<IslandScene>(new IntroScene); }, true, false},
    {"fly-through", [] { return std::unique_ptr<IslandScene>(new GameScene); }, false, true},
};

} // namespace

TEST(SceneSounds, EachSceneHandsTheDeviceItsSampleSettings) {
    InRunFolder folder;
    if (!folder.entered) GTEST_SKIP() << "no archive in BW_RUN_DIR";
    SceneTestApp app(160, 120);
    ASSERT_TRUE(app.context.Valid()) << app.context.Error();

    for (const SceneRow& row : kScenes) {
        SCOPED_TRACE(row.name);
        RecordingSoundDevice device;
        std::unique_ptr<IslandScene> scene = row.make();
        ASSERT_TRUE(scene->Load(&app));

        for (const Positioned& p : kPositioned) {
            SCOPED_TRACE(p.name);
            const FM3DSample* sample = ((*scene).*p.sample).get();
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(device.sampleModes[sample->handle] & (kSampleHardware3D | kSample2D | kLoopNormal),
                      kSampleHardware3D | kLoopNormal);
            EXPECT_FLOAT_EQ(sample->priorityScale, p.priorityScale);
            ASSERT_TRUE(device.sampleDistances.count(sample->handle));
            EXPECT_FLOAT_EQ(device.sampleDistances[sample->handle].first, p.minDistance);
            EXPECT_FLOAT_EQ(device.sampleDistances[sample->handle].second, 1e9f);
        }
        for (const Ambient& a : kAmbient) {
            SCOPED_TRACE(a.name);
            const FMSample* sample = ((*scene).*a.sample).get();
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(device.sampleModes[sample->handle] & (kSampleHardware3D | kSample2D | kLoopNormal),
                      kSample2D | kLoopNormal);
            const FMSound* sound = ((*scene).*a.sound).get();
            if (!row.loopsAtLoad) {
                EXPECT_EQ(sound, nullptr);
                continue;
            }
            ASSERT_NE(sound, nullptr);
            ASSERT_GE(sound->channel, 0);
            EXPECT_TRUE(device.playing[sound->channel]);
            EXPECT_EQ(device.currentSample[sound->channel], sample->handle);
            EXPECT_EQ(device.volumes[sound->channel], a.startVolume);
        }

        const IntroScene* intro = dynamic_cast<const IntroScene*>(scene.get());
        if (row.song) {
            ASSERT_TRUE(intro && intro->music);
            const SongHandle song = intro->music->handle;
            EXPECT_EQ(device.songVolumes[song], 64);
            EXPECT_EQ(device.playingSongs, std::set<SongHandle>{song});
        } else {
            EXPECT_TRUE(device.liveSongs.empty());
        }
        scene->Unload(&app);
    }
}
