/* tour.sma — a tour over the three islands: from wherever the camera is it climbs to
   the first island, passes the carrier, crosses the second and the third island and
   turns for home, where the free flight takes over. Run it in the fly-through:
   "c tour", then "r tour"; F5 takes the flight over at any moment. */
#include <demo>

/* The way in world units: x, height and z of each point. The camera flies through
   all of them but the last, at which it looks when the tour ends. On the way to a
   point it looks at lookY below it: at the island's ground, or level. */
new Float:wayX[]  = { 280.0, 500.0, 640.0, 1000.0, 1200.0, 1000.0,  640.0,  200.0 }
new Float:wayY[]  = {  55.0,  48.0,  60.0,   55.0,   70.0,   40.0,   50.0,   45.0 }
new Float:wayZ[]  = { -40.0,   0.0, 260.0,  500.0,  100.0, -500.0, -380.0, -120.0 }
new Float:lookY[] = {  35.0,  10.0,  20.0,   10.0,   70.0,    5.0,   50.0,   45.0 }
new names[][] = { "", "The first island", "The carrier", "The second island", "",
                  "The third island", "", "" }

new Float:speed = 45.0     /* world units a second */
new Float:legStart         /* the scene's time at which the current leg began */

/* One leg: the camera flies from a to b looking at c; from the part `turn` of the
   way on its gaze moves on to d, the next leg's c, so that it turns before it gets
   there. Each step must fit into the frame's slice of instructions (about 160 at 60
   frames a second), or the camera would stand still every other frame: so the two
   parts have loops of their own, and the first does without the gaze's sums. */
leg(Float:ax, Float:ay, Float:az, Float:bx, Float:by, Float:bz,
    Float:cx, Float:cy, Float:cz, Float:dx, Float:dy, Float:dz, Float:turn = 0.6)
{
    new Float:mx = bx - ax, Float:my = by - ay, Float:mz = bz - az
    new Float:lx = dx - cx, Float:ly = dy - cy, Float:lz = dz - cz
    new Float:seconds = sqrt(mx * mx + my * my + mz * mz) / speed
    new Float:k = 1.0 / (1.0 - turn)
    new Float:f = (scenetime() - legStart) / seconds
    while (f < turn)
    {
        setcamera(ax + mx * f, ay + my * f, az + mz * f)
        lookat(cx, cy, cz)
        nextframe()
        f = (scenetime() - legStart) / seconds
    }
    while (f < 1.0)
    {
        new Float:g = (f - turn) * k
        setcamera(ax + mx * f, ay + my * f, az + mz * f)
        lookat(cx + lx * g, cy + ly * g, cz + lz * g)
        nextframe()
        f = (scenetime() - legStart) / seconds
    }
    /* The next leg starts where this one should have ended, not a frame late. */
    legStart = legStart + seconds
}

main()
{
    new Float:x, Float:y, Float:z, Float:ux, Float:uy, Float:uz
    getcamera(x, y, z)
    getcameradir(ux, uy, uz)
    caption("A tour of the islands", 4.0)
    legStart = scenetime()

    /* The first leg turns the gaze all the way from where the camera looks now to
       the first island. */
    leg(x, y, z, wayX[0], wayY[0], wayZ[0],
        x + 100.0 * ux, y + 100.0 * uy, z + 100.0 * uz, wayX[1], lookY[1], wayZ[1], 0.0)
    for (new i = 1; i < sizeof wayX - 1; i++)
    {
        if (names[i][0] != 0)
            caption(names[i], 4.0)
        leg(wayX[i - 1], wayY[i - 1], wayZ[i - 1], wayX[i], wayY[i], wayZ[i],
            wayX[i], lookY[i], wayZ[i], wayX[i + 1], lookY[i + 1], wayZ[i + 1])
    }

    /* Home: the free flight goes on from here, level and at a gentle speed. */
    setspeed(20.0)
    caption("Over to you: the mouse and the arrow keys fly on", 5.0)
}
