/* orbit.sma — the camera circles the carrier three times, always looking at it, and
   then leaves the flight to you. Run it in the fly-through: "c orbit", then
   "r orbit"; F5 takes the flight over at any moment (and hands it back). */
#include <demo>

main()
{
    new Float:carrierX = 600.0, Float:carrierZ = 300.0   /* the carrier's middle */
    new Float:radius = 160.0, Float:height = 45.0
    new Float:lap = 30.0                                 /* seconds for one round */
    new Float:start = scenetime()
    new Float:t = 0.0

    while (t < 3.0 * lap)
    {
        /* Where the camera stands follows the time, not the count of steps, so the
           orbit keeps its pace whatever the frame rate. */
        new Float:angle = t * 6.2831853 / lap
        setcamera(carrierX + radius * cos(angle), height, carrierZ + radius * sin(angle))
        lookat(carrierX, 8.0, carrierZ)
        nextframe()
        t = scenetime() - start
    }
    caption("Over to you: the mouse and the arrow keys fly on", 5.0)
}
