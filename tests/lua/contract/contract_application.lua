-- The Application module of the contract run: checks the table of names as
-- soon as it is required, after the start, after a soft restart and after a
-- hard restart, and prints one line per check and per failure.
local Contract = require 'ContractCheck'
local Names = require 'ContractNames'

local PHASES = {'start', 'soft restart', 'hard restart'}
local KEY = 'contract.phase'
local phase = Engine.PlayerPrefs.GetInt(KEY, 0) + 1
Engine.PlayerPrefs.SetInt(KEY, phase)

local failures, gaps, count = Contract.run(Names.text)
for _, f in ipairs(failures) do print('contract wrong: ' .. f) end
for _, g in ipairs(gaps) do print('contract gap: ' .. g) end
print(string.format('contract after %s: %d names, %d wrong, %d known gaps',
  PHASES[phase] or tostring(phase), count, #failures, #gaps))
-- A table that is wrong on purpose: the check must name each fault.
if phase == 1 then
  for _, f in ipairs((Contract.run(Names.fixture, true))) do print('contract fixture: ' .. f) end
end
if Names.dump then
  for _, line in ipairs(Contract.dump()) do print('contract bound: ' .. line) end
end

-- A hard restart asks the game manager to restart first.
GameManager = {restart = function() end}

Application = {}
local frames = 0
function Application:update(dt)
  frames = frames + 1
  if frames ~= 2 then return end
  if phase == 1 then
    VDX.ScriptorManager.RestartGame()
  elseif phase == 2 then
    VDX.App.Restart()
  elseif phase == 3 then
    print('contract done')
  end
end
function Application:lateUpdate(dt) end
function Application:onSizeChange() end
function Application:onKeyBack() end
function Application:onEnterBackground() end
function Application:onEnterForeground() end
function Application:run() end
