main() {
    for (new i = 0; i < 3; i++) {
        printint(i)
        sleep
    }
    print("^nawake^n")
}
