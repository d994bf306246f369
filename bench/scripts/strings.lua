-- strings.lua — the same program as strings.sma: the text is built from its
-- character codes and read back with string.byte.
local LENGTH = 1000
local codes = {}
local byte, char, unpack = string.byte, string.char, table.unpack
local vowels, sum = 0, 0
for round = 0, 5999 do
    for i = 1, LENGTH do
        codes[i] = 97 + ((i - 1) * 7 + round) % 26
    end
    local text = char(unpack(codes))
    for i = 1, LENGTH do
        local c = byte(text, i)
        if c == 97 or c == 101 or c == 105 or c == 111 or c == 117 then
            vowels = vowels + 1
        end
        sum = sum + c
    end
end
print(vowels .. " " .. sum)
