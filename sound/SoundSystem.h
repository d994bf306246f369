// Start-up, shutdown and per-frame 3D update of the sound system, as the
// window calls them. Needs sound/SoundDevice.h (the current device) and
// data/Exception.h (start-up failures).
#pragma once

// Starts the current sound device: version check, output, driver, at least 16
// hardware channels, 44 100 Hz with 16 software channels, full effects volume.
// Throws Exception when the device is too old or cannot be started.
void InitSound();

// Shuts the current sound device down.
void CloseSound();

// Commits this frame's listener and channel 3D changes.
void UpdateSound3D();
