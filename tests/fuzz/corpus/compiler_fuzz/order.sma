// Evaluation order where an operand's evaluation changes another operand, loops
// whose tests call functions or are constant, and steps with several parts.
new g = 10
new calls = 0

bump() {
    g++
    return 1
}

setref(&v) {
    v = 100
    return 1
}

next() {
    calls++
    return calls
}

pick(c, a, b) return c ? a : b

main() {
    new x = 5
    printint(g + bump())        // 11: g read before bump changes it
    print(" ")
    printint(x + setref(x))     // 6: x read before the call stores 100 into it
    print(" ")
    printint(x)                 // 100
    print(" ")
    x = 7
    printint(x + x++)           // 14
    print(" ")
    printint(x)                 // 8
    print(" ")
    g = 1
    g += bump() * 10            // 11: g (1) read before bump makes it 2
    printint(g)
    print(" ")
    x = 3
    printint(20 - x * 2)        // 14: a constant left operand
    print(" ")
    printint(x - (x = 1))       // 2
    print("^n")

    while (next() < 3)          // the test calls a function: 3 calls
        print("w")
    printint(calls)
    print(" ")
    new n = 0
    while (false)
        n++
    for (new i = 0; i < 0; i++)
        n++
    do
        n++
    while (n < 0)
    printint(n)                 // 1: only the do loop ran, once
    print(" ")
    new i, j
    for (i = 0, j = 9; i < j; i++, j--)
        if (i == 2) continue
    printint(i * 100 + j)       // 504
    print(" ")
    for (i = 0; ; i += 2)
        if (i > 6) break
    printint(i)                 // 8
    print(" ")
    i = 0
    while (i < 10) {
        i += 3
        if (i == 6) continue
    }
    printint(i)                 // 12
    print(" ")
    printint(pick(1, 4, 5) * 10 + pick(0, 4, 5)) // 45
    print("^n")
}
