-- wrk script: the game's calls mixed with what broken or hostile clients send, paced so a long run
-- stays a steady load (each connection waits PACE_MS between requests). Bodies come from
-- reward_sealed_bodies in BODIES_DIR; PACKAGE_ID is the game's package id. Prints how many answers
-- of each status came back.
local dir = os.getenv("BODIES_DIR")
local package = os.getenv("PACKAGE_ID")
local pace = tonumber(os.getenv("PACE_MS") or "10")

local function read(name)
  local f = assert(io.open(dir .. "/" .. name, "rb"))
  local s = f:read("*a")
  f:close()
  return s
end

local sync = read("sync.body")
local cash, garbage = {}, {}
for i = 0, 99 do cash[i] = read("cash-" .. i .. ".body") end
for i = 0, 5 do garbage[i] = read("garbage-" .. i .. ".body") end
local oversize = string.rep("A", 70 * 1024)

local threads = {}
function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end

local n = 0
function init(args)
  statuses = {}
  math.randomseed(os.time() * 1000 + (id or 0))
end

function delay() return pace end

local function game(extra)
  local h = { ["X-Requested-With"] = package, ["Version"] = "1.0.0" }
  for k, v in pairs(extra or {}) do h[k] = v end
  return h
end

request = function()
  n = n + 1
  local k = n % 20
  local device = "soak-" .. math.random(1, 5000)
  local post = { ["DeviceId"] = device, ["Content-Type"] = "application/json", ["IsNatural"] = "False" }
  if k < 8 then
    return wrk.format("GET", "/v2/config", game())
  elseif k < 13 then
    return wrk.format("POST", "/v2/user", game(post), sync)
  elseif k < 15 then
    return wrk.format("POST", "/v2/cash", game(post), cash[math.random(0, 99)])
  elseif k < 17 then
    return wrk.format("GET", "/v2/winning", game())
  elseif k == 17 then
    return wrk.format("POST", "/v2/user", game(post), garbage[math.random(0, 5)])
  elseif k == 18 then
    post["Content-Encoding"] = "gzip"
    return wrk.format("POST", "/v2/user", game(post), sync)
  else
    return wrk.format("POST", "/v2/cash", game(post), oversize)
  end
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local total = {}
  for _, t in ipairs(threads) do
    for status, count in pairs(t:get("statuses")) do total[status] = (total[status] or 0) + count end
  end
  local parts = {}
  for status, count in pairs(total) do table.insert(parts, status .. ": " .. count) end
  table.sort(parts)
  io.write("answers by status: " .. table.concat(parts, ", ") .. "\n")
end
