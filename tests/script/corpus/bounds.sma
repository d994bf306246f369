// exit code: 4
main() {
    new a[4]
    for (new i = 0; i <= 4; i++) {
        a[i] = i
        printint(i)
    }
    print("never^n")
}
