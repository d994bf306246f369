new g[5] = {1, 2, ...}
new grid[3][4]
new names[][] = {"ab", "cde", "f"}
new fill[4] = {7, ...}

sum(const a[], n) {
    new s = 0
    for (new i = 0; i < n; i++) s += a[i]
    return s
}

set(a[], i, v) a[i] = v

rowsum(const m[][], rows, cols) {
    new s = 0
    for (new r = 0; r < rows; r++)
        for (new c = 0; c < cols; c++)
            s += m[r][c]
    return s
}

show(v) {
    printint(v)
    print(" ")
}

main() {
    for (new i = 0; i < sizeof g; i++) show(g[i])
    show(sizeof g); show(sum(g, 5)); show(fill[3])
    print("^n")
    for (new r = 0; r < 3; r++)
        for (new c = 0; c < 4; c++)
            grid[r][c] = r * 10 + c
    show(grid[2][3]); show(grid[1][0]); show(sizeof grid); show(sizeof grid[]); show(rowsum(grid, 3, 4))
    print("^n")
    print(names[1]); print(" "); print(names[0]); print(names[2])
    show(sizeof names[])
    print("^n")
    new local[6]
    set(local, 4, 99)
    show(local[4]); show(local[0])
    new copy[6]
    copy = local
    show(copy[4])
    new word[] = "hello"
    show(sizeof word)
    word[0] = 'j'
    print(word)
    print("^n")
    new packed[10 char] = !"packed"
    show(sizeof packed); show(packed{0}); show(packed{5})
    packed{1} = 'i'
    print(packed)
    print("^n")
    new i = 3
    new bits[] = {0b1, 0b10, 0b100, 0b1000}
    show(bits[i]); show(bits[i - 1] + bits[i - 2])
    new steps[6] = {10, 20, ...}
    show(steps[5])
    new m[2][3] = {{1, 2, 3}, {4, 5, 6}}
    show(m[1][i - 1]); show(m[0][0])
    m[1][1] += 10
    show(m[1][1])
    m[0][2]++
    show(m[0][2])
    print("^n")
}
