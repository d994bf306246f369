/* Fixed-point numbers with three decimals, as user-defined operators on a tag. */
stock Fixed:operator*(Fixed:a, Fixed:b) return Fixed:((_:a * _:b) / 1000)
stock Fixed:operator*(Fixed:a, b) return Fixed:(_:a * b)
stock Fixed:operator+(Fixed:a, Fixed:b) return Fixed:(_:a + _:b)
stock Fixed:operator-(Fixed:a) return Fixed:(-_:a)
stock Fixed:operator++(Fixed:a) return Fixed:(_:a + 1000)
stock bool:operator<(Fixed:a, Fixed:b) return _:a < _:b
stock bool:operator==(Fixed:a, Fixed:b) return _:a == _:b

Fixed:fixed(v) return Fixed:(v * 1000)

show(Fixed:v) {
    printint(_:v)
    print(" ")
}

main() {
    new Fixed:a = fixed(2), Fixed:b = Fixed:1500
    show(a * b); show(a + b); show(-a); show(3 * b); show(b * 3)
    a++
    show(a)
    printint(a < b); printint(b < a); printint(a == fixed(3))
    print("^n")
    new Fixed:list[2]
    list[1] = b
    list[1]++
    show(list[1])
    new Fixed:old = list[1]++
    show(old); show(list[1])
    print("^n")
}
