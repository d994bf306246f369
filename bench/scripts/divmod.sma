/* divmod.sma — nested loops with floored division and remainder: the digit sums of
   the numbers below 5 million, then quotients and remainders of negative and
   positive numbers over a grid of divisors. */
main()
{
    new digits = 0
    for (new n = 0; n < 5000000; n++)
    {
        new v = n
        while (v > 0)
        {
            digits += v % 10
            v /= 10
        }
    }
    new grid = 0
    for (new a = -3000; a < 3000; a++)
        for (new b = 1; b < 1000; b++)
            grid += a / b - a % b
    printint(digits)
    print(" ")
    printint(grid)
    print("^n")
}
