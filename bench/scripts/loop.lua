-- loop.lua — an integer loop: arithmetic on locals, 100 million turns.
local sum = 0
for i = 0, 100000000 - 1 do
    sum = (sum + i * 3) % 1000003
end
print(sum)
