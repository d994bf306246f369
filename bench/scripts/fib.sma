/* fib.sma — recursive Fibonacci: calls, returns and comparisons. */
fib(n)
    return n < 2 ? n : fib(n - 1) + fib(n - 2)

main()
{
    printint(fib(35))
    print("^n")
}
