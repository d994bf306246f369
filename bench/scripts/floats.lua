-- floats.lua — a float loop through the maths library: a sum of square roots and
-- products, 15 million turns.
local sqrt = math.sqrt
local sum, x = 0.0, 0.0
for i = 0, 15000000 - 1 do
    sum = sum + sqrt(x) * 0.001
    x = x + 1.0
end
print(math.floor(sum + 0.5))
