main() {
    new s[] = "tab^tnew^^^"q^""
    print(s); print("^n")
    print("^x41;^66;C^n")
    printint(strlen("four")); print(" "); printint(strlen(!"packed!")); print(" ")
    new p[10 char], u[10]
    strpack(p, "abc")
    strunpack(u, p)
    print(u); print(" "); print(p); print(" ")
    printint(u[1]); print(" "); printint('^n'); print("^n")
}
