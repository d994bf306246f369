new value = 1

main() {
    printint(value)
    new i = 10
    if (i > 5) {
        new j = i * 2
        printint(j)
    }
    {
        new j = 3
        printint(j)
    }
    print("^n")
}
