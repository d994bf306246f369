/* sort.sma — recursive quicksort of 50000 pseudo-random numbers, 20 times: calls,
   array parameters and swaps. */
const N = 50000

new data[N]

sort(a[], lo, hi)
{
    while (lo < hi)
    {
        new pivot = a[(lo + hi) / 2]
        new i = lo, j = hi
        while (i <= j)
        {
            while (a[i] < pivot)
                i++
            while (a[j] > pivot)
                j--
            if (i <= j)
            {
                new t = a[i]
                a[i] = a[j]
                a[j] = t
                i++
                j--
            }
        }
        if (j - lo < hi - i)
        {
            sort(a, lo, j)
            lo = i
        }
        else
        {
            sort(a, i, hi)
            hi = j
        }
    }
}

main()
{
    new seed = 1, check = 0
    for (new round = 0; round < 20; round++)
    {
        for (new i = 0; i < N; i++)
        {
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            data[i] = seed % 100000
        }
        sort(data, 0, N - 1)
        for (new i = 1; i < N; i++)
            if (data[i - 1] > data[i])
                check = -1000000
        check += data[N / 2]
    }
    printint(check)
    print("^n")
}
