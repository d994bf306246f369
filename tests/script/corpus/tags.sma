enum Colour { red, green, blue }

new Colour:paint = green

Colour:next(Colour:c) return Colour:((_:c + 1) % 3)

show(v) {
    printint(v)
    print(" ")
}

main() {
    show(_:paint); show(_:next(paint)); show(_:next(blue)); show(_:Colour)
    new bool:flag = true
    show(flag); show(!flag)
    show(tagof paint == tagof Colour:); show(tagof flag == tagof paint); show(tagof(red) != 0)
    print("^n")
    if (paint == green) print("green^n")
}
