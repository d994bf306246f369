#include <float>

main() {
    new Float:a = 1.5, Float:b = -2.25
    printflt(a + b); print("^n")
    printflt(a * b); print("^n")
    printflt(a / 0.5); print("^n")
    printflt(a - b); print("^n")
    printflt(-a); print("^n")
    printflt(a * 2); print("^n")
    printflt(3 + a); print("^n")
    printflt(10 - a); print("^n")
    printflt(1 / 4.0); print("^n")
    new Float:c = a
    c++
    printflt(c); print("^n")
    c += 0.25
    printflt(c); print("^n")
    printint(a < b); printint(a > b); printint(a == 1.5); printint(a != 1.5); printint(a >= 1); printint(2 > a)
    print("^n")
    printint(floatround(2.5)); print(" "); printint(floatround(-1.5, floatround_floor)); print(" ")
    printint(floatround(1.25, floatround_ceil)); print("^n")
    printflt(sqrt(16.0)); print("^n")
    printflt(float(7) / 2); print("^n")
    new Float:table[3] = {0.5, 1.0, 2.0}
    new Float:sum = 0.0
    for (new i = 0; i < sizeof table; i++) sum = sum + table[i]
    printflt(sum); print("^n")
    printint(!0.0); printint(!a); print("^n")
}
