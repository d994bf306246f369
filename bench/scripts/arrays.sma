/* arrays.sma — array fills and walks over 100000 cells, 100 times: a fill, prefix
   sums, a reversal in place and a search for the largest element. */
const N = 100000

new values[N]
new sums[N]

main()
{
    new check = 0
    for (new round = 0; round < 100; round++)
    {
        for (new i = 0; i < N; i++)
            values[i] = (i * 7 + round) & 1023
        sums[0] = values[0]
        for (new i = 1; i < N; i++)
            sums[i] = sums[i - 1] + values[i]
        for (new i = 0, j = N - 1; i < j; i++, j--)
        {
            new t = values[i]
            values[i] = values[j]
            values[j] = t
        }
        new best = 0, at = 0
        for (new i = 0; i < N; i++)
            if (values[i] > best)
            {
                best = values[i]
                at = i
            }
        check = (check + sums[N - 1] + best + at) % 1000003
    }
    printint(check)
    print("^n")
}
