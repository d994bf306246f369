-- arrays.lua — array fills and walks, the same program as arrays.sma (tables indexed
-- from 1).
local N = 100000
local values, sums = {}, {}
for i = 1, N do
    values[i] = 0
    sums[i] = 0
end
local check = 0
for round = 0, 99 do
    for i = 1, N do
        values[i] = ((i - 1) * 7 + round) & 1023
    end
    sums[1] = values[1]
    for i = 2, N do
        sums[i] = sums[i - 1] + values[i]
    end
    local i, j = 1, N
    while i < j do
        local t = values[i]
        values[i] = values[j]
        values[j] = t
        i = i + 1
        j = j - 1
    end
    local best, at = 0, 0
    for i = 1, N do
        if values[i] > best then
            best = values[i]
            at = i - 1
        end
    end
    check = (check + sums[N] + best + at) % 1000003
end
print(check)
