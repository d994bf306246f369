-- divmod.lua — nested loops with floored division and remainder, the same program
-- as divmod.sma.
local digits = 0
for n = 0, 5000000 - 1 do
    local v = n
    while v > 0 do
        digits = digits + v % 10
        v = v // 10
    end
end
local grid = 0
for a = -3000, 2999 do
    for b = 1, 999 do
        grid = grid + a // b - a % b
    end
end
print(digits .. " " .. grid)
