main() {
    new n = 0
again:
    n++
    if (n < 3) goto again
    printint(n)
    print("^n")
    for (new i = 0; i < 10; i++) {
        new a[4]
        a[0] = i
        if (a[0] == 5) goto done
    }
    print("not here^n")
done:
    print("done^n")
    new after = 42
    printint(after)
    print("^n")
}
