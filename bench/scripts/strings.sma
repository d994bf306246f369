/* strings.sma — packed strings: writes a 1000-character packed text character by
   character, then reads it back counting vowels and summing characters, 6000 times. */
const LENGTH = 1000

new text[LENGTH char]

main()
{
    new vowels = 0, sum = 0
    for (new round = 0; round < 6000; round++)
    {
        for (new i = 0; i < LENGTH; i++)
            text{i} = 'a' + (i * 7 + round) % 26
        for (new i = 0; i < LENGTH; i++)
        {
            new c = text{i}
            if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u')
                vowels++
            sum += c
        }
    }
    printint(vowels)
    print(" ")
    printint(sum)
    print("^n")
}
