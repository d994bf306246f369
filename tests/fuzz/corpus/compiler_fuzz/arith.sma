show(v) {
    printint(v)
    print(" ")
}

main() {
    new a = -7, b = 2
    show(a / b); show(a % b); show(7 / -2); show(7 % -2); show(-7 / -2); show(-7 % -2)
    show(-7 / 2); show(-7 % 2)
    print("^n")
    show(1 + 2 * 3); show((1 + 2) * 3); show(10 - 4 - 3); show(2 * 3 % 4)
    show(1 << 4); show(-16 >> 2); show(-16 >>> 28); show(0x0F & 0b1010); show(5 | 8); show(6 ^ 3); show(~0)
    print("^n")
    new x = 5
    x += 3; show(x)
    x -= 1; show(x)
    x *= 4; show(x)
    x /= 3; show(x)
    x %= 5; show(x)
    x <<= 3; show(x)
    x >>= 1; show(x)
    x |= 1; show(x)
    x &= 6; show(x)
    x ^= 15; show(x)
    print("^n")
    new y = 10
    show(y++); show(y); show(++y); show(y--); show(--y); show(-y); show(!y); show(!0)
    print("^n")
    new big = cellmax
    show(big + 1 == cellmin); show(cellbits); show(charbits); show(__Small)
    print("^n")
}
