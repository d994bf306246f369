/* sieve.sma — the sieve of Eratosthenes over 200000 numbers, 60 times: array
   indexing with bound checks. */
const N = 200000

new flags[N + 1]

main()
{
    new count
    for (new round = 0; round < 60; round++)
    {
        count = 0
        for (new i = 2; i <= N; i++)
            flags[i] = 1
        for (new i = 2; i <= N; i++)
        {
            if (flags[i])
            {
                count++
                for (new k = i + i; k <= N; k += i)
                    flags[k] = 0
            }
        }
    }
    printint(count)
    print("^n")
}
