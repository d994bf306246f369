name(v) {
    switch (v) {
        case 0:
            print("zero")
        case 1, 2:
            print("small")
        case 3 .. 9:
        {
            print("digit")
        }
        case -5:
            print("minus five")
        default:
            print("other")
    }
    print("^n")
}

main() {
    name(0); name(2); name(7); name(-5); name(10)
    new c = 'b'
    switch (c) {
        case 'a': print("A^n")
        case 'b': print("B^n")
    }
    switch (c) {
        case 'x': print("X^n")
    }
}
