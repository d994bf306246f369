/* floats.sma — a float loop through the natives: a sum of square roots and
   products, 15 million turns. */
#include <float>

main()
{
    new Float:sum = 0.0
    new Float:x = 0.0
    for (new i = 0; i < 15000000; i++)
    {
        sum = sum + sqrt(x) * 0.001
        x = x + 1.0
    }
    printint(floatround(sum))
    print("^n")
}
