// exit code: 2
main() {
    new a = 2
    assert a == 2
    print("first holds^n")
    assert a == 3
    print("never^n")
}
