// GLPadInput.h — what the connected game pads and joysticks ask of the flight in this
// frame, summed over all of them; the application object holds it beside the keys and
// the mouse motion, and the scenes read it there. Needs nothing.
#pragma once

struct GLPadInput {
    float turn = 0.0f;        // −1 … 1, to the right positive (a pad's left stick, a stick's twist)
    float climb = 0.0f;       // −1 … 1, upwards positive
    float roll = 0.0f;        // −1 … 1, to the right positive (shoulders, a stick's sideways axis)
    float faster = 0.0f;      // 0 … 1, how far the right trigger is pulled
    float slower = 0.0f;      // 0 … 1, the left trigger
    float throttle = -1.0f;   // 0 … 1 where a stick's throttle was moved to in this frame, else −1
    int pads = 0;             // game pads connected
    int sticks = 0;           // plain joysticks connected
    bool playStation = false; // the first pad names its buttons as PlayStation pads do
};
