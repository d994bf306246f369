/* count.sma — counts from 1 to 20, slowly enough to watch the script run a slice of
   instructions per frame (F5 suspends and resumes it). */
main()
{
    for (new i = 1; i <= 20; i++)
    {
        printint(i)
        print("^n")
        /* busy work: about a second of slices per number */
        new sum = 0
        for (new j = 0; j < 1000; j++)
            sum += j
    }
    print("done^n")
}
