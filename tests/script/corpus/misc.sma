#pragma dynamic 1024
#pragma tabsize 4
#pragma pack 1

native say(const text[]) = print

new @count = 0, _hidden_ = 2

public helper(v) return v * 3

static stock twice(v) return v * 2

main() {
    const Local = 11
    new Local2D[2][3]
    Local2D[1][2] = 1
    new unusedButPragma
    #pragma unused unusedButPragma
    @count = helper(_hidden_) + twice(Local)
    printint(@count); say(" ")
    printint(charmax); say(" "); printint(ucharmax); say(" "); printint(true + false); say(" ")
    printint(defined helper); printint(defined nothingHere); say(" ")
    printint(sizeof Local2D[]); say(" ")
    printint(10 char); say(" ")
    new packedByDefault[] = "abcd"
    printint(sizeof packedByDefault); say(" ")
    new unpacked[] = !"abcd"
    printint(sizeof unpacked); say(" ")
    say("packed strings print too^n")
    new step = 0
    do step += 4 while (step < 10)
    printint(step); say("^n")
    sleep 5
    say("end^n")
}
