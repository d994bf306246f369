// exit code: 11
main() {
    new zero = 0
    print("dividing^n")
    printint(10 / zero)
    print("never^n")
}
