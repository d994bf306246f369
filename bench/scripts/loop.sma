/* loop.sma — an integer loop: arithmetic on locals, 100 million turns. */
main()
{
    new sum = 0
    for (new i = 0; i < 100000000; i++)
        sum = (sum + i * 3) % 1000003
    printint(sum)
    print("^n")
}
