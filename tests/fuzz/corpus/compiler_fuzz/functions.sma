forward later(x)

show(v) {
    printint(v)
    print(" ")
}

swap(&a, &b) {
    new t = a
    a = b
    b = t
}

inc(&v, by = 1) v += by

fact(n) return n <= 1 ? 1 : n * fact(n - 1)

fib(n) {
    if (n < 2) return n
    return fib(n - 1) + fib(n - 2)
}

total(...) {
    new s = 0
    for (new i = 0; i < numargs(); i++) s += getarg(i)
    return s
}

clear(...) {
    for (new i = 0; i < numargs(); i++) setarg(i, 0, 0)
}

defaults(a, b = 2, c = 3) return a * 100 + b * 10 + c

greet(const who[] = "nobody") {
    print(who)
    print(" ")
}

stock unused_stock() return 1

static hidden() return 7

main() {
    new x = 1, y = 2
    swap(x, y)
    show(x); show(y)
    inc(x)
    inc(x, 10)
    show(x)
    new arr[3]
    inc(arr[1], 5)
    show(arr[1])
    print("^n")
    show(fact(10)); show(fib(15)); show(later(4))
    print("^n")
    show(total(1, 2, 3, 4)); show(total()); show(total(x, y))
    clear(x, y)
    show(x + y)
    print("^n")
    show(defaults(1)); show(defaults(1, 5)); show(defaults(1, _, 9)); show(hidden())
    greet(); greet("world")
    print("^n")
}

later(x) return x * x
