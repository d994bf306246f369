#define SQUARE(%1) ((%1) * (%1))
#define MAX(%1,%2) ((%1) > (%2) ? (%1) : (%2))
#define GREETING "hi there"
#define LEVEL 3
#define EMPTY

#if LEVEL > 5
#error level too high
#elseif LEVEL == 3
const Mode = 33
#else
const Mode = 0
#endif

#if defined EMPTY && !defined MISSING
const HasEmpty = 1
#else
const HasEmpty = 0
#endif

#assert LEVEL == 3

#undef LEVEL
#if defined LEVEL
const Undone = 0
#else
const Undone = 1
#endif

#include "preprocessor_part"
#include "preprocessor_part"
#tryinclude "no_such_file"

main() {
    printint(SQUARE(2 + 3)); print(" ")
    printint(MAX(4, SQUARE(2) + 1)); print(" ")
    printint(Mode); print(" ")
    printint(HasEmpty); print(" ")
    printint(Undone); print(" ")
    printint(part()); print(" ")
    print(GREETING)
    print("^n")
    /* a block comment
       over lines */ print("after comment^n") // trailing
}
