enum (<<= 1) { flagA = 1, flagB, flagC }
enum { first, second = 5, third }
enum Rect { left, top, right, bottom }
enum (+= 10) { ten = 10, twenty, thirty }

main() {
    printint(flagA); print(" "); printint(flagB); print(" "); printint(flagC); print(" ")
    printint(first); print(" "); printint(second); print(" "); printint(third); print(" ")
    printint(thirty); print("^n")
    new r[Rect]
    r[left] = 1
    r[bottom] = 4
    printint(sizeof r); print(" "); printint(r[Rect:3] + r[left]); print("^n")
}
