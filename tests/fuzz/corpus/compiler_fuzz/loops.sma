main() {
    new i = 0
    while (i < 5) {
        printint(i)
        i++
    }
    print("^n")
    do {
        printint(i)
        i--
    } while (i > 2)
    print("^n")
    for (new j = 0; j < 10; j++) {
        if (j == 2) continue
        if (j == 6) break
        printint(j)
    }
    print("^n")
    new sum = 0
    for (new r = 0; r < 4; r++)
        for (new s = 0; s < 4; s++) {
            if (s > r) break
            sum += s
        }
    printint(sum)
    print("^n")
    for (;;) {
        new local[3] = {7, 8, 9}
        sum = local[2]
        break
    }
    printint(sum)
    print("^n")
    new k
    for (k = 10; k > 0; k -= 3) printint(k)
    print("^n")
}
