/* caption.sma — titles over your flight: a few lines at the top of the screen one
   after the other, then for a minute the name of the island you fly over. The script
   leaves the camera alone. Run it in the fly-through: "c caption", then "r caption". */
#include <demo>

new Float:islandX[] = { 500.0, 1000.0, 1000.0 }
new Float:islandZ[] = {   0.0,  500.0, -500.0 }
new islandNames[][] = { "The first island", "The second island", "The third island" }

main()
{
    caption("Dawn over the Delta quadrant", 3.0)
    wait(3.5)
    caption("Three rocks, a carrier and six fighters", 3.0)
    wait(3.5)
    caption("The mouse steers, Up and Down set the speed", 3.0)
    wait(3.5)

    /* Four times a second: is the camera over an island? Its name is shown as long
       as it is, and once more each time it comes back. */
    new shown = -1
    new Float:start = scenetime()
    while (scenetime() - start < 60.0)
    {
        new Float:x, Float:y, Float:z
        getcamera(x, y, z)
        new over = -1
        for (new i = 0; i < sizeof islandX; i++)
        {
            new Float:dx = x - islandX[i], Float:dz = z - islandZ[i]
            if (dx * dx + dz * dz < 128.0 * 128.0)
                over = i
        }
        if (over != shown)
        {
            if (over >= 0)
                caption(islandNames[over], 60.0)
            else
                caption("", 0.0)
            shown = over
        }
        wait(0.25)
    }
    caption("", 0.0)
}
