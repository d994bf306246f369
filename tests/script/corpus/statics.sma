new counter = 100
static fileLocal = 7

tick() {
    static calls = 0
    calls++
    return calls
}

main() {
    tick(); tick()
    printint(tick()); print(" ")
    counter += fileLocal
    printint(counter); print(" ")
    {
        new counter = 1
        printint(counter); print(" ")
    }
    printint(counter); print("^n")
}
