-- sieve.lua — the sieve of Eratosthenes over 200000 numbers, 60 times.
local N = 200000
local flags = {}
local count
for round = 1, 60 do
    count = 0
    for i = 2, N do flags[i] = true end
    for i = 2, N do
        if flags[i] then
            count = count + 1
            for k = i + i, N, i do flags[k] = false end
        end
    end
end
print(count)
