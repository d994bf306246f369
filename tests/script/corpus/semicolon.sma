#pragma semicolon 1

main()
{
    new a = 1 +
        2;
    new b = a
        * 10;
    printint(a); print(" "); printint(b);
    print("^n");
}
