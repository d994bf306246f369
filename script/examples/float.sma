/* float.sma — floating-point arithmetic with the Float: tag: a small table of square
   roots and the area of a circle. */
#include <float>

main()
{
    for (new i = 1; i <= 5; i++)
    {
        new Float:root = sqrt(float(i))
        print("sqrt(")
        printint(i)
        print(") = ")
        printflt(root)
        print("^n")
    }
    new Float:radius = 2.5
    new Float:area = 3.14159 * radius * radius
    print("area of a circle of radius 2.5: ")
    printflt(area)
    print("^n")
    printint(floatround(area))
    print("^n")
}
