// ProcessSetup.h — what the process sets up once, before the window exists: the
// renderer's constructor runs SetUpProcess, so building the application object in
// main does it. Needs nothing.
#pragma once

// The three steps below, in this order.
void SetUpProcess();
// Masks every exception of the floating-point unit (invalid, denormal, divide by zero,
// overflow, underflow, inexact): divisions by zero give infinities, not traps.
void MaskFloatingPointExceptions();
// Seeds rand() from the clock; the star field, the flares, the trees and the
// particles draw from it.
void SeedRandomGenerator();
