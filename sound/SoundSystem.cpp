// Start-up sequence, shutdown and per-frame update of the current sound device.
#include "sound/SoundSystem.h"

#include "data/Exception.h"
#include "sound/SoundDevice.h"

void InitSound() {
    SoundDevice& device = GetSoundDevice();
    if (device.GetVersion() < 3.5f) Exception::Raise("Wrong FMOD DLL version: 3.5 needed");
    device.SetOutput(2);
    device.SetDriver(0);
    if (device.GetNumHardwareChannels() < 16) device.SetMinHardwareChannels(16);
    if (!device.Init(44100, 16, 0)) Exception::Raise("FMOD Sound Init Error");
    device.SetSfxMasterVolume(255);
}

void CloseSound() {
    GetSoundDevice().Close();
}

void UpdateSound3D() {
    GetSoundDevice().Update3D();
}
