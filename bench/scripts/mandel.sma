/* mandel.sma — float arithmetic through the float operators: the Mandelbrot set on
   a 320 × 160 grid, at most 1000 iterations per point: float(), +, -, * and
   comparisons. */
#include <float>

main()
{
    new count = 0
    for (new py = 0; py < 160; py++)
    {
        new Float:ci = float(py) * 0.015 - 1.2
        for (new px = 0; px < 320; px++)
        {
            new Float:cr = float(px) * 0.01 - 2.1
            new Float:x = 0.0, Float:y = 0.0
            new n = 0
            while (n < 1000 && x * x + y * y < 4.0)
            {
                new Float:t = x * x - y * y + cr
                y = 2.0 * x * y + ci
                x = t
                n++
            }
            count += n
        }
    }
    printint(count)
    print("^n")
}
