-- sort.lua — recursive quicksort of 50000 pseudo-random numbers, 20 times, the same
-- program as sort.sma (tables indexed from 1, 32-bit wrapping of the generator).
local N = 50000
local data = {}

local function sort(a, lo, hi)
    while lo < hi do
        local pivot = a[(lo + hi) // 2]
        local i, j = lo, hi
        while i <= j do
            while a[i] < pivot do i = i + 1 end
            while a[j] > pivot do j = j - 1 end
            if i <= j then
                a[i], a[j] = a[j], a[i]
                i = i + 1
                j = j - 1
            end
        end
        if j - lo < hi - i then
            sort(a, lo, j)
            lo = i
        else
            sort(a, i, hi)
            hi = j
        end
    end
end

local seed, check = 1, 0
for round = 0, 19 do
    for i = 1, N do
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        data[i] = seed % 100000
    end
    sort(data, 1, N)
    for i = 2, N do
        if data[i - 1] > data[i] then check = -1000000 end
    end
    check = check + data[N // 2 + 1]
end
print(check)
