new calls

bool:touch(bool:v) {
    calls++
    return v
}

show(v) {
    printint(v)
    print(" ")
}

main() {
    new a = 1, b = 2, c = 3
    show(a < b < c); show(a < c < b); show(c > b > a); show(a <= a < b); show(1 < 2 > 3)
    print("^n")
    show(a == 1 && b == 2); show(a == 2 || b == 2); show(!(a == 1)); show(a != b)
    calls = 0
    if (touch(false) && touch(true)) show(99)
    show(calls)
    calls = 0
    if (touch(true) || touch(true)) show(calls)
    print("^n")
    show(a > b ? 10 : 20); show(a < b ? 10 : 20); show(a ? b ? 1 : 2 : 3)
    new d = (a++, b++, a + b)
    show(d)
    print("^n")
}
