/* hello.sma — the smallest script: prints a greeting. */
main()
{
    print("Hello, world!^n")
}
