-- Checks the script environment against the table of script-visible names
-- (names.txt beside this file, carried in the generated ContractNames module).
--
-- A line of the table: <path> <kind> <member> [text]
--   path     where the name lives: a global table, a class, an enum
--   kind     namespace, class, enum, new (constructor), static, sget / sgetset
--            (static property, read-only / read-write), const, method,
--            get / getset (instance field or property), value (enum value,
--            member Name=Number), function and field (in a plain script table),
--            out (kept from scripts: must not be reachable; text gives why).
--            "gap:" before a kind marks a name not bound yet: reported, not failed.
--   member   the name ("-" for the path itself)
--   text     one line of behaviour, shown in the scripting reference
-- Every bound name must be in the table, and every name in the table must be
-- bound with its kind.
local M = {}

local ROOTS = {'VDX', 'SolitaireSeed', 'Engine', 'StringTools'}

-- Instance metatables of bound classes, by class table. Two host types may
-- share one script name (the asset and the renderer's Engine.Shader): their
-- metatables are merged into one view of the names.
local function union(a, b)
  return setmetatable({}, {__index = function(_, k)
    local v = a[k]
    if v == nil then v = b[k] end
    return v
  end})
end
local function merged(a, b)
  local m = {}
  for _, key in ipairs({'.methods', '.getters', '.setters', '.sgetters', '.ssetters'}) do m[key] = union(a[key], b[key]) end
  m.parts = {}
  for _, x in ipairs(a.parts or {a}) do m.parts[#m.parts + 1] = x end
  for _, x in ipairs(b.parts or {b}) do m.parts[#m.parts + 1] = x end
  return m
end
local function classMetas()
  local metas = {}
  for _, v in pairs(debug.getregistry()) do
    if type(v) == 'table' then
      local ct = rawget(v, '.class')
      if type(ct) == 'table' then metas[ct] = metas[ct] and merged(metas[ct], v) or v end
    end
  end
  return metas
end

local function enumValues(t)
  if type(t) ~= 'table' then return nil end
  local mt = debug.getmetatable(t)
  if mt and rawget(mt, '__metatable') == false and type(rawget(mt, '__index')) == 'table' and next(t) == nil then
    return rawget(mt, '__index')
  end
  return nil
end

local function resolve(path)
  local t = _G
  for part in string.gmatch(path, '[^%.]+') do
    if type(t) ~= 'table' then return nil end
    local ok, v = pcall(function() return t[part] end)
    if not ok then return nil end
    t = v
  end
  return t
end

-- Every kind `name` has on `t` (a class, enum or plain table), as table kinds.
local function kindsOf(t, name, metas)
  local kinds = {}
  local mt = metas[t]
  if mt then
    local sg, ss = mt['.sgetters'][name] ~= nil, mt['.ssetters'][name] ~= nil
    if sg then kinds[#kinds + 1] = ss and 'sgetset' or 'sget' end
    if mt['.methods'][name] ~= nil then kinds[#kinds + 1] = 'method' end
    if mt['.getters'][name] ~= nil then
      kinds[#kinds + 1] = mt['.setters'][name] ~= nil and 'getset' or 'get'
    end
    if not sg then
      local ok, v = pcall(function() return t[name] end)
      if ok and v ~= nil then
        if name == 'New' and rawget(t, 'New') ~= nil then kinds[#kinds + 1] = 'new'
        elseif type(v) == 'function' then kinds[#kinds + 1] = 'static'
        elseif type(v) ~= 'table' then kinds[#kinds + 1] = 'const' end
      end
    end
  elseif type(t) == 'table' and not enumValues(t) then
    local v = rawget(t, name)
    if type(v) == 'function' then kinds[#kinds + 1] = 'function'
    elseif v ~= nil and type(v) ~= 'table' then kinds[#kinds + 1] = 'field' end
  end
  return kinds
end

local function kindOfPath(v, metas)
  if metas[v] then return 'class' end
  if enumValues(v) then return 'enum' end
  if type(v) == 'table' then return 'namespace' end
  return nil
end

local function has(list, x)
  for _, y in ipairs(list) do if y == x then return true end end
  return false
end

-- The live environment as table lines ("path kind member"), sorted.
function M.dump()
  local metas, lines, seen = classMetas(), {}, {}
  local function add(path, kind, member) lines[#lines + 1] = path .. ' ' .. kind .. ' ' .. member end
  local function walk(path, t)
    if seen[t] then return end
    seen[t] = true
    local kind = kindOfPath(t, metas)
    add(path, kind, '-')
    if kind == 'enum' then
      for k, n in pairs(enumValues(t)) do add(path, 'value', k .. '=' .. tostring(n)) end
      return
    end
    local mt = metas[t]
    local once = {}
    local function addOnce(kind, k)
      if not once[kind .. ' ' .. k] then once[kind .. ' ' .. k] = true; add(path, kind, k) end
    end
    for _, part in ipairs(mt and (mt.parts or {mt}) or {}) do
      for k in pairs(part['.sgetters']) do
        if type(k) == 'string' then addOnce(mt['.ssetters'][k] ~= nil and 'sgetset' or 'sget', k) end
      end
      for k in pairs(part['.methods']) do if type(k) == 'string' then addOnce('method', k) end end
      for k in pairs(part['.getters']) do
        if type(k) == 'string' then addOnce(mt['.setters'][k] ~= nil and 'getset' or 'get', k) end
      end
    end
    local keys = {}
    for k in pairs(t) do if type(k) == 'string' then keys[#keys + 1] = k end end
    table.sort(keys)
    for _, k in ipairs(keys) do
      local v = rawget(t, k)
      if type(v) == 'table' then
        walk(path .. '.' .. k, v)
      elseif mt then
        if k == 'New' then add(path, 'new', '-')
        elseif type(v) == 'function' then add(path, 'static', k)
        else add(path, 'const', k) end
      else
        add(path, type(v) == 'function' and 'function' or 'field', k)
      end
    end
  end
  for _, root in ipairs(ROOTS) do
    local t = rawget(_G, root)
    if type(t) == 'table' then walk(root, t) end
  end
  table.sort(lines)
  return lines
end

local function parse(text)
  local entries = {}
  local n = 0
  for line in string.gmatch(text .. '\n', '(.-)\n') do
    n = n + 1
    if line:match('%S') and not line:match('^%s*#') then
      local path, kind, member = line:match('^%s*(%S+)%s+(%S+)%s+(%S+)')
      if path then entries[#entries + 1] = {path = path, kind = kind, member = member, line = n} end
    end
  end
  return entries
end

-- One entry: nil when it holds, else what is wrong.
local function check(e, metas)
  local kind = e.kind
  local t = resolve(e.path)
  if kind == 'namespace' or kind == 'class' or kind == 'enum' then
    local actual = kindOfPath(t, metas)
    if actual == kind then return nil end
    return actual and ('is a ' .. actual .. ', not a ' .. kind) or 'missing'
  end
  -- A class kept from scripts (member "-") must not exist; a member kept out
  -- of a class that is not there is out too.
  if kind == 'out' and (e.member == '-' or t == nil) then
    if e.member ~= '-' or t == nil then return nil end
    return 'kept from scripts, yet bound as a ' .. tostring(kindOfPath(t, metas))
  end
  if t == nil then return 'missing (no ' .. e.path .. ')' end
  if kind == 'value' then
    local name, number = e.member:match('^([^=]+)=(-?[%d%.]+)$')
    local values = enumValues(t)
    if not values then return 'not an enum' end
    if not name then return 'value not written Name=Number' end
    if values[name] == nil then return 'missing' end
    if values[name] ~= tonumber(number) then return 'is ' .. tostring(values[name]) .. ', not ' .. number end
    return nil
  end
  if kind == 'new' then
    if metas[t] and type(rawget(t, 'New')) == 'function' then return nil end
    return 'missing'
  end
  local kinds = kindsOf(t, e.member, metas)
  if kind == 'out' then
    if #kinds == 0 then return nil end
    return 'kept from scripts, yet bound as ' .. table.concat(kinds, ', ')
  end
  if has(kinds, kind) then return nil end
  if #kinds == 0 then return 'missing' end
  return 'is ' .. table.concat(kinds, ', ') .. ', not ' .. kind
end

-- Checks the table; returns the failures, the known gaps and the number of
-- entries checked (every item "path: member (kind): what"). `partial` leaves
-- out the search for bound names that the table does not list.
function M.run(text, partial)
  local metas = classMetas()
  local failures, gaps, listed = {}, {}, {}
  local entries = parse(text)
  for _, e in ipairs(entries) do
    local gapKind = e.kind:match('^gap:(.+)$')
    local entry = gapKind and {path = e.path, kind = gapKind, member = e.member} or e
    local wrong = check(entry, metas)
    local what = e.path .. ': ' .. e.member .. ' (' .. entry.kind .. ')'
    if gapKind then
      if wrong then gaps[#gaps + 1] = what .. ': ' .. wrong
      else failures[#failures + 1] = what .. ': bound now, drop the gap mark (names.txt:' .. e.line .. ')' end
    elseif wrong then
      failures[#failures + 1] = what .. ': ' .. wrong .. ' (names.txt:' .. e.line .. ')'
    end
    listed[e.path .. ' ' .. entry.kind .. ' ' .. e.member] = true
  end
  for _, line in ipairs(partial and {} or M.dump()) do
    if not listed[line] then failures[#failures + 1] = 'bound but not in names.txt: ' .. line end
  end
  return failures, gaps, #entries
end

return M
