-- mandel.lua — the Mandelbrot set on a 320 × 160 grid, the same program as
-- mandel.sma (Lua computes in double precision).
local count = 0
for py = 0, 159 do
    local ci = py * 0.015 - 1.2
    for px = 0, 319 do
        local cr = px * 0.01 - 2.1
        local x, y = 0.0, 0.0
        local n = 0
        while n < 1000 and x * x + y * y < 4.0 do
            local t = x * x - y * y + cr
            y = 2.0 * x * y + ci
            x = t
            n = n + 1
        end
        count = count + n
    end
end
print(count)
